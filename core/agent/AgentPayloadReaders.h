#pragma once

#include "core/agent/AgentCommandEnvelope.h"
#include "core/model/LocalDay.h"
#include "core/support/Uuid.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrelane::agent {

// Readers of a command's arguments. Each refusal is an AgentServiceError whose
// message names the payload key.

// The envelope's expected revision, any integer; absent: expectedRevisionRequired.
std::int64_t requireRevision(const AgentCommandEnvelope& envelope);

// The text under `key`, unchanged (the empty text too); absent or not a text:
// invalidPayload "Missing <key>.".
std::string requireString(std::string_view key, const JSONValue::Object& payload);

// None when `key` is absent; otherwise the integral number under it (finite,
// whole, in the 64-bit range). Anything else, null and "25" included:
// invalidPayload "Invalid <key>.".
std::optional<std::int64_t> optionalInt(std::string_view key, const JSONValue::Object& payload);

// The UUID text (either case) under `key`; absent, not a text or not a UUID:
// invalidPayload "Invalid <key>.".
Uuid requireUUID(std::string_view key, const JSONValue::Object& payload);

// "2026-03-09" and its lenient forms: the text split at every "-" (empty pieces
// dropped), each piece read as a base-10 integer with an optional leading "+"
// (pieces that do not read, or do not fit in 64 bits, are dropped); exactly
// three integers give year, month and day. A sign is not a digit: a text with
// a minus sign ("-" at the start, or after "+") gives none, never the number
// without it. The day is not range-checked: calendar conversions of it check
// their own ranges.
std::optional<LocalDay> parseDay(std::string_view text);

} // namespace kestrelane::agent
