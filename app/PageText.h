#pragma once

#include <QString>
#include <string_view>

namespace kestrelane {

// The model's UTF-8 text as the pages' text.
inline QString pageText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace kestrelane
