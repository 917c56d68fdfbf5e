/*
 * Combines, cuts and compares series of bars, with no state between calls. The merging and
 * server-page rules go by a bar's identity, while the lookups by UTC time read `time` and treat
 * broker open times separately. Where a function takes the end of a series for its newest part, it
 * needs ascending input.
 */
#include "data/loading/rules/series_policy.h"

#include "base/core/text.h"
#include "data/feeds/chart_feed.h"

#include <algorithm>
#include <iterator>
#include <ranges>
#include <tuple>

namespace morvane {
namespace {

template <class Predicate>
Bars bars_where(BarSpan series, Predicate keep) {
    Bars kept;
    std::ranges::copy_if(series, std::back_inserter(kept), keep);
    return kept;
}

EpochSeconds latest_identity(BarSpan series) {
    const auto latest = latest_bar(series);
    return latest ? latest->identity() : 0;
}

} // namespace

Bars merge_series(BarSpan left, BarSpan right) {
    Bars all;
    all.reserve(left.size() + right.size());
    all.insert(all.end(), left.begin(), left.end());
    // Right goes in last because the later of two equal bars is the one kept.
    all.insert(all.end(), right.begin(), right.end());
    return sorted_unique_bars(std::move(all));
}

Bars tail_window(BarSpan series) {
    return newest_bars(series, LIVE_TAIL_LIMIT);
}

std::optional<CandlePayload> latest_bar(BarSpan series) {
    const CandlePayload* latest = nullptr;
    for (const CandlePayload& bar : series) {
        // The scan needs no sorted input, and on equal identities the later bar wins.
        if (!latest || bar.identity() >= latest->identity())
            latest = &bar;
    }
    return latest ? std::optional(*latest) : std::nullopt;
}

Bars bars_between(BarSpan series, EpochSeconds start, EpochSeconds end) {
    return bars_where(series, [&](const CandlePayload& bar) {
        return bar.identity() >= start && bar.identity() < end;
    });
}

Bars bars_before(BarSpan series, EpochSeconds before_t) {
    return bars_where(
        series, [&](const CandlePayload& bar) { return bar.time > 0 && bar.time < before_t; });
}

bool remote_page_reaches_fallback(BarSpan page, BarSpan fallback, int timeframe_seconds) {
    const EpochSeconds end = latest_identity(fallback);
    if (end <= 0)
        return false;
    // The earliest bar of the page at or after the local end, whatever the page's order. With an
    // end of 600 and 60-second bars, 600 overlaps and 660 continues, but 720 leaves a gap. If
    // there is none, the empty value equals neither and the answer is false.
    std::optional<EpochSeconds> first_from_end;
    for (const CandlePayload& bar : page) {
        if (bar.identity() >= end)
            first_from_end = std::min(bar.identity(), first_from_end.value_or(bar.identity()));
    }
    return first_from_end == end || first_from_end == end + std::max(timeframe_seconds, 1);
}

bool remote_has_bars_after_fallback(BarSpan page, BarSpan fallback) {
    const EpochSeconds end = latest_identity(fallback);
    return end > 0 && latest_identity(page) > end;
}

Bars history_confirmed_bars(Bars series, const QString& source) {
    const QString label = text_or(source.trimmed(), "dp-history");
    for (CandlePayload& bar : series) {
        bar.confirmed = true;
        if (bar.source.trimmed().isEmpty())
            bar.source = label;
    }
    return series;
}

bool same_live_window(BarSpan a, BarSpan b) {
    // std::tie holds references, so the bar must come in by reference; a copy would be gone before
    // the comparison.
    const auto signature = [](const CandlePayload& bar) {
        return std::tie(bar.time, bar.broker_open_ts, bar.open, bar.high, bar.low, bar.close,
                        bar.volume, bar.confirmed);
    };
    return std::ranges::equal(a, b, {}, signature, signature);
}

bool same_trade_quote(const CandlePayload& a, const CandlePayload& b) {
    const auto signature = [](const CandlePayload& bar) {
        return std::tie(bar.time, bar.time_msc, bar.bid, bar.ask, bar.last, bar.close);
    };
    return signature(a) == signature(b);
}

Bars latest_contiguous_tail(BarSpan series, int timeframe_seconds) {
    const Bars bars = bars_where(series, [](const auto& bar) { return bar.identity() > 0; });
    if (bars.empty())
        return {};
    std::size_t first = bars.size() - 1;
    // With 60-second bars at 60, 120, 240 and 300, the walk stops at index 2 and the last two are
    // returned. A repeated identity differs by 0 and ends the run as well.
    while (first > 0 && bars[first].identity() - bars[first - 1].identity() == timeframe_seconds)
        --first;
    return newest_bars(bars, bars.size() - first);
}

EpochSeconds lookup_broker_before(BarSpan series, EpochSeconds time) {
    if (time <= 0)
        return 0;
    EpochSeconds nearest = 0;
    for (const CandlePayload& bar : series) {
        // An exact match ends the search even when its broker time is 0.
        if (bar.time == time)
            return bar.broker_open_ts;
        if (bar.time <= 0 || bar.broker_open_ts <= 0)
            continue;
        // In ascending input, earlier bars keep replacing the result, while a later one counts
        // just when nothing was found before it.
        if (bar.time < time || nearest == 0)
            nearest = bar.broker_open_ts;
    }
    return nearest;
}

bool local_page_attaches_before(BarSpan page, EpochSeconds before_t, EpochSeconds broker_cursor,
                                int timeframe_seconds) {
    if (page.empty() || before_t <= 0)
        return false;
    const CandlePayload& last = page.back();
    // Broker times decide when both sides have them, whatever the UTC times say.
    if (broker_cursor > 0 && last.broker_open_ts > 0)
        return broker_cursor - last.broker_open_ts == timeframe_seconds;
    return last.time > 0 && before_t - last.time == timeframe_seconds;
}

} // namespace morvane
