// The misbehaviour that a test can script for the stand-in's next requests.
#pragma once

#include "standin/message.h"

#include <optional>
#include <variant>
#include <vector>

namespace morvane::standin {

namespace fault {

// Gives this answer in place of the route's, to a WebSocket handshake too.
struct Answer {
    Response response;
};
// Answers as usual, but late.
struct Delay {
    Millis time;
};
// Announces the whole body, sends half of it and closes.
struct CutBody {};
// Closes the connection without an answer.
struct Drop {};
// Keeps the connection open and never answers.
struct Stall {};

// An Answer with this status and an error body.
Answer status(int code);

} // namespace fault

using Fault = std::variant<fault::Answer, fault::Delay, fault::CutBody, fault::Drop, fault::Stall>;

class FaultScript {
public:
    static constexpr int UNTIL_CLEARED = -1;

    // Applies to the next `times` requests whose path starts with the prefix, after the faults
    // that were added earlier.
    void add(const QString& path_prefix, Fault fault, int times = 1);
    // The same, only for requests whose query parameter has that value, such as one symbol's
    // history while another's is answered.
    void add_for_parameter(const QString& path_prefix, const QString& parameter,
                           const QString& value, Fault fault, int times = 1);
    void clear() { _entries.clear(); }

    std::optional<Fault> take(const QString& path);
    std::optional<Fault> take(const Request& request);

private:
    struct Entry {
        QString path_prefix;
        Fault fault;
        int times_left;
        QString parameter; // none when empty
        QString value;
    };

    std::optional<Fault> _take(const QString& path, const Request* request);
    std::vector<Entry> _entries;
};

} // namespace morvane::standin
