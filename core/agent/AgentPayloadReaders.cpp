/*
 * Reads a command's arguments from its envelope and JSON payload, turning each absent or malformed
 * value into an AgentServiceError whose message names the key, or expectedRevisionRequired for a
 * missing revision. The unnamed helpers look keys up and build the "Missing"/"Invalid" messages;
 * parseDay splits a day text at dashes and keeps exactly three integers.
 */
#include "core/agent/AgentPayloadReaders.h"

#include "core/agent/AgentServiceError.h"

#include <charconv>
#include <vector>

namespace kestrelane::agent {

namespace {

const JSONValue* find(std::string_view key, const JSONValue::Object& payload) {
    const auto it = payload.find(key);
    return it == payload.end() ? nullptr : &it->second;
}

AgentServiceError missing(std::string_view key) {
    return AgentServiceError::invalidPayload("Missing " + std::string(key) + ".");
}

AgentServiceError invalid(std::string_view key) {
    return AgentServiceError::invalidPayload("Invalid " + std::string(key) + ".");
}

// A whole piece of decimal digits, with one optional leading "+".
std::optional<std::int64_t> readInteger(std::string_view piece) {
    // A lone "+" leaves an empty piece, refused next; "++5" becomes "+5", whose first character is
    // no digit, so it is refused too.
    if (!piece.empty() && piece.front() == '+') {
        piece.remove_prefix(1);
    }
    // from_chars accepts a leading "-" for signed types, so requiring a digit first is what keeps
    // "-5" out.
    if (piece.empty() || piece.front() < '0' || piece.front() > '9') {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // Overflow gives result_out_of_range, and trailing text such as "12a" leaves `end` short; both
    // give none.
    if (error != std::errc() || end != piece.data() + piece.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::int64_t requireRevision(const AgentCommandEnvelope& envelope) {
    if (!envelope.expectedRevision) {
        throw AgentServiceError::expectedRevisionRequired();
    }
    return *envelope.expectedRevision;
}

std::string requireString(std::string_view key, const JSONValue::Object& payload) {
    const JSONValue* value = find(key, payload);
    // A value that is not a text, a number say, is reported as missing, the same as an absent key.
    const auto text = value ? value->string() : std::nullopt;
    if (!text) {
        throw missing(key);
    }
    return std::string(*text);
}

std::optional<std::int64_t> optionalInt(std::string_view key, const JSONValue::Object& payload) {
    const JSONValue* value = find(key, payload);
    if (!value) {
        return std::nullopt;
    }
    const auto integer = value->intValue();
    if (!integer) {
        throw invalid(key);
    }
    return integer;
}

Uuid requireUUID(std::string_view key, const JSONValue::Object& payload) {
    const JSONValue* value = find(key, payload);
    const auto text = value ? value->string() : std::nullopt;
    // Absent, non-text and unparseable values all end in the same "Invalid <key>." refusal.
    const auto uuid = text ? Uuid::parse(*text) : std::nullopt;
    if (!uuid) {
        throw invalid(key);
    }
    return *uuid;
}

std::optional<LocalDay> parseDay(std::string_view text) {
    // A "-" where a number's sign stands, at the start or after a "+", makes
    // that number negative, which no piece of a day is: taken for a
    // separator, it would turn the year -1 into 1.
    if (text.starts_with('-') || text.find("+-") != std::string_view::npos) {
        return std::nullopt;
    }
    std::vector<std::int64_t> numbers;
    while (true) {
        const auto dash = text.find('-');
        const std::string_view piece = text.substr(0, dash);
        // Pieces that do not read are skipped: "2026--03-09" and "2026-03-x-09" both give 2026, 3
        // and 9.
        if (const auto number = readInteger(piece)) {
            numbers.push_back(*number);
            // Stops at a fourth number instead of collecting every piece of a long text.
            if (numbers.size() > 3) {
                return std::nullopt;
            }
        }
        if (dash == std::string_view::npos) {
            break;
        }
        text.remove_prefix(dash + 1);
    }
    if (numbers.size() != 3) {
        return std::nullopt;
    }
    return LocalDay{numbers[0], numbers[1], numbers[2]};
}

} // namespace kestrelane::agent
