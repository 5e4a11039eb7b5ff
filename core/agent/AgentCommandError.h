#pragma once

#include "core/support/JsonFwd.h"

#include <string>

namespace kestrelane {

// The error part of a failed response: a snake-case code ("revision_conflict")
// and its fixed message.
struct AgentCommandError {
    std::string code;
    std::string message;

    bool operator==(const AgentCommandError&) const = default;

    // Both keys are required.
    static AgentCommandError fromJSON(const json::Value& value);
};

void write(json::Writer& w, const AgentCommandError& error);

} // namespace kestrelane
