#include "JsonWriter.h"

#include "Text.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace kestrelane::json {

namespace {

constexpr std::size_t chunkSize = 64 * 1024;

} // namespace

std::string formatNumber(double value) {
    if (!std::isfinite(value)) {
        throw EncodingError("A number that is not finite cannot be written as JSON.");
    }
    char text[32];
    // Whole numbers below 2^53 print as plain integers, never with an exponent.
    if (std::trunc(value) == value && std::fabs(value) < 9007199254740992.0) {
        const auto result = std::to_chars(text, text + sizeof text, static_cast<long long>(value));
        return std::string(text, result.ptr);
    }
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

Writer::Writer(std::string& output, Style style, Instants instants)
    : output_(&output), style_(style), instants_(instants) {}

Writer::Writer(Sink sink, Style style, Instants instants)
    : sink_(std::move(sink)), style_(style), instants_(instants) {
    buffer_.reserve(chunkSize + 1024);
}

void Writer::put(std::string_view text) {
    if (output_) {
        output_->append(text);
    } else {
        buffer_.append(text);
        flushIfFull();
    }
}

void Writer::put(char c) {
    if (output_) {
        output_->push_back(c);
    } else {
        buffer_.push_back(c);
        flushIfFull();
    }
}

void Writer::flushIfFull() {
    if (buffer_.size() >= chunkSize) {
        sink_(buffer_);
        buffer_.clear();
    }
}

void Writer::finish() {
    if (!levels_.empty() || afterKey_) {
        throw std::logic_error("JSON writer finished inside an unclosed value");
    }
    if (!output_ && !buffer_.empty()) {
        sink_(buffer_);
        buffer_.clear();
    }
}

void Writer::newline() {
    if (style_ == Style::pretty) {
        put('\n');
        for (std::size_t i = 0; i < levels_.size(); ++i) {
            put("  ");
        }
    }
}

void Writer::beforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (levels_.empty()) {
        return;
    }
    Level& level = levels_.back();
    if (level.isObject) {
        throw std::logic_error("JSON writer: a value inside an object needs a key");
    }
    if (!level.empty) {
        put(',');
    }
    level.empty = false;
    newline();
}

void Writer::key(std::string_view name) {
    if (levels_.empty() || !levels_.back().isObject || afterKey_) {
        throw std::logic_error("JSON writer: a key outside an object");
    }
    Level& level = levels_.back();
    if (!level.empty) {
        if (name <= std::string_view(level.lastKey)) {
            throw std::logic_error("JSON writer: keys out of order: " + std::string(name));
        }
        put(',');
    }
    level.empty = false;
    level.lastKey.assign(name);
    newline();
    putEscaped(name);
    put(style_ == Style::pretty ? " : " : ":");
    afterKey_ = true;
}

void Writer::beginObject() {
    beforeValue();
    put('{');
    levels_.push_back({true, true, {}});
}

void Writer::endObject() {
    if (levels_.empty() || !levels_.back().isObject || afterKey_) {
        throw std::logic_error("JSON writer: unbalanced object");
    }
    const bool empty = levels_.back().empty;
    levels_.pop_back();
    if (!empty) {
        newline();
    }
    put('}');
}

void Writer::beginArray() {
    beforeValue();
    put('[');
    levels_.push_back({false, true, {}});
}

void Writer::endArray() {
    if (levels_.empty() || levels_.back().isObject) {
        throw std::logic_error("JSON writer: unbalanced array");
    }
    const bool empty = levels_.back().empty;
    levels_.pop_back();
    if (!empty) {
        newline();
    }
    put(']');
}

void Writer::string(std::string_view text) {
    if (!isValidUtf8(text)) {
        throw EncodingError("Text that is not valid UTF-8 cannot be written as JSON.");
    }
    beforeValue();
    putEscaped(text);
}

void Writer::putEscaped(std::string_view text) {
    if (!isValidUtf8(text)) {
        throw EncodingError("Text that is not valid UTF-8 cannot be written as JSON.");
    }
    put('"');
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') {
            continue;
        }
        put(text.substr(start, i - start));
        switch (c) {
        case '"':
            put("\\\"");
            break;
        case '\\':
            put("\\\\");
            break;
        case '\n':
            put("\\n");
            break;
        case '\r':
            put("\\r");
            break;
        case '\t':
            put("\\t");
            break;
        case '\b':
            put("\\b");
            break;
        case '\f':
            put("\\f");
            break;
        default: {
            static constexpr char hex[] = "0123456789abcdef";
            const char escaped[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0x0F]};
            put(std::string_view(escaped, sizeof escaped));
        }
        }
        start = i + 1;
    }
    put(text.substr(start));
    put('"');
}

void Writer::boolean(bool value) {
    beforeValue();
    put(value ? "true" : "false");
}

void Writer::integer(std::int64_t value) {
    beforeValue();
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, value);
    put(std::string_view(text, static_cast<std::size_t>(result.ptr - text)));
}

void Writer::number(double value) {
    const std::string text = formatNumber(value); // may throw before anything is written
    beforeValue();
    put(text);
}

void Writer::null() {
    beforeValue();
    put("null");
}

void Writer::instant(Instant value) {
    if (instants_ == Instants::referenceSeconds) {
        number(value.secondsSinceReferenceDate());
        return;
    }
    const auto text = iso8601(value);
    if (!text) {
        throw EncodingError("A date outside the years 1 to 9999 cannot be written as ISO 8601 text.");
    }
    string(*text);
}

void Writer::uuid(const Uuid& value) { string(value.text()); }

} // namespace kestrelane::json
