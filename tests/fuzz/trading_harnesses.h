// The harnesses of the readers that trading added: what the gateway, the relays and the site send,
// and what the trading records keep on disk.
#pragma once

#include <QByteArray>

namespace morvane::fuzz {

class ScratchChart;

void gateway_frame(const QByteArray& input, ScratchChart&);
void stream_events(const QByteArray& input, ScratchChart&);
void session_answer(const QByteArray& input, ScratchChart&);
void account_list(const QByteArray& input, ScratchChart&);
void deal_list(const QByteArray& input, ScratchChart&);
void update_manifest(const QByteArray& input, ScratchChart&);
void zip_package(const QByteArray& input, ScratchChart&);
void public_messages(const QByteArray& input, ScratchChart&);
void server_list(const QByteArray& input, ScratchChart&);
void money_management(const QByteArray& input, ScratchChart&);
void pending_order(const QByteArray& input, ScratchChart&);
void trade_ui_state(const QByteArray& input, ScratchChart&);
void replay_answer(const QByteArray& input, ScratchChart&);
void reconnect_record(const QByteArray& input, ScratchChart&);
void level_traces(const QByteArray& input, ScratchChart&);

} // namespace morvane::fuzz
