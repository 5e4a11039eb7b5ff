/*
 * Helpers that run a text through json::readText and T::fromJSON, or a value through a compact
 * json::Writer, so model tests can compare error texts, values and written texts directly.
 */
#pragma once

#include "core/support/JsonReader.h"
#include "core/support/JsonWriter.h"

#include <optional>
#include <string>

namespace kestrelane::testing {

// Reads `json` with T::fromJSON; returns the ReadError text, or "" when it reads.
template <class T>
std::string readError(const std::string& json) {
    try {
        // The read value is discarded, because only whether a ReadError escapes matters here.
        json::readText(json, [](json::Cursor& root) { (void)T::fromJSON(root); });
    } catch (const json::ReadError& error) {
        return error.message();
    }
    return {};
}

template <class T>
T readJSON(const std::string& json) {
    // The optional lets the value be built inside the callback without T needing a default
    // constructor.
    std::optional<T> value;
    json::readText(json, [&](json::Cursor& root) { value.emplace(T::fromJSON(root)); });
    return std::move(*value);
}

template <class T>
std::string compactJSON(const T& value) {
    std::string out;
    json::Writer w(out, json::Writer::Style::compact);
    write(w, value);
    return out;
}

// Writes and reads back.
template <class T>
T roundTrip(const T& value) {
    return readJSON<T>(compactJSON(value));
}

} // namespace kestrelane::testing
