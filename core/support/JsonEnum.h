#pragma once

#include "core/support/EnumText.h"
#include "core/support/JsonReader.h"
#include "core/support/JsonWriter.h"

namespace kestrelane::json {

// An enumeration is written as its text form and read from it exactly.
template <TextEnum E>
void write(Writer& w, E value) {
    w.string(rawValue(value));
}

template <TextEnum E>
E readEnum(const Value& value) {
    return value.enumeration(fromRawValue<E>);
}

template <TextEnum E>
E readEnum(Cursor& value) {
    return value.enumeration(fromRawValue<E>);
}

} // namespace kestrelane::json
