#pragma once

#include "core/agent/AgentCommandError.h"
#include "core/agent/JSONValue.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kestrelane {

// The one answer to a command. Which fields a success and each failure carry
// is the service's rule; unset optionals are left out of the JSON.
struct AgentResponseEnvelope {
    std::int64_t version = 1;
    bool ok = false;
    std::optional<std::int64_t> revision;
    std::optional<JSONValue> result;
    std::optional<AgentCommandError> error;

    bool operator==(const AgentResponseEnvelope&) const = default;

    // "version" and "ok" required; "revision", "result" and "error" may be
    // missing or null. Throws json::ReadError.
    static AgentResponseEnvelope fromJSON(const json::Value& value);
    static AgentResponseEnvelope parse(std::string_view text);
};

void write(json::Writer& w, const AgentResponseEnvelope& response);

// The response as agents receive it: compact JSON, keys sorted at every level,
// whole numbers without a fraction, U+2028, U+2029 and U+0085 escaped as
// line splitters need, no trailing newline. Throws EncodingError
// for a number that is not finite or text that is not UTF-8.
std::string encodeResponse(const AgentResponseEnvelope& response);

// Writes a result straight from records, with the writer set up as a result
// is written (compact, instants as ISO 8601 text, integers as doubles).
using ResultWriter = std::function<void(json::Writer&)>;

// The response with the result that `writeResult` writes in place of the
// envelope's own: the bytes that encodeResponse gives once that result is
// read into a JSONValue, without building one. Throws what writeResult throws.
std::string encodeResponse(const AgentResponseEnvelope& response, const ResultWriter& writeResult);

// The result that `writeResult` writes, as a JSONValue. Throws what
// writeResult throws, or json::ReadError.
JSONValue resultValue(const ResultWriter& writeResult);

} // namespace kestrelane
