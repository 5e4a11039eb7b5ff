#pragma once

#include "core/agent/JSONValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrelane {

// One command from an agent. The reader checks only the shape: the version's
// value and the command name are the service's to judge.
struct AgentCommandEnvelope {
    std::int64_t version = 1;
    std::string command;                          // dotted, noun first: "tasks.list"
    std::optional<std::int64_t> expectedRevision; // required by the commands that change data
    bool userApproval = false;
    JSONValue::Object payload; // snake-case keys of the command's own

    bool operator==(const AgentCommandEnvelope&) const = default;

    // Strict reading of an object: "version" (a 64-bit integer) and "command"
    // (a text) are required; "expectedRevision" (an integer), "userApproval"
    // (true or false) and "payload" (an object) may be missing or null, which
    // gives none, false and an empty payload. Other keys are ignored. Throws
    // json::ReadError, also for an object, anywhere in the input, that holds a
    // key twice: which of the values the sender meant is anyone's guess.
    static AgentCommandEnvelope fromJSON(const json::Value& value);
    // Parses and reads a whole input text.
    static AgentCommandEnvelope parse(std::string_view text);
};

// "expectedRevision" only when set; "userApproval" and "payload" always.
void write(json::Writer& w, const AgentCommandEnvelope& envelope);

} // namespace kestrelane
