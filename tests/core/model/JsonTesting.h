#pragma once

#include "support/JsonReader.h"
#include "support/JsonWriter.h"

#include <string>

namespace kestrelane::testing {

// Reads `json` with T::fromJSON; returns the ReadError text, or "" when it reads.
template <class T>
std::string readError(const std::string& json) {
    try {
        const auto document = json::Document::parse(json);
        (void)T::fromJSON(document.root());
    } catch (const json::ReadError& error) {
        return error.message();
    }
    return {};
}

template <class T>
T readJSON(const std::string& json) {
    const auto document = json::Document::parse(json);
    return T::fromJSON(document.root());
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
