#pragma once

#include <QString>
#include <string_view>

namespace kestrelane {

// Text of the core and the model (UTF-8, as every std::string of this
// program holds) as the QString that Qt shows. The one conversion: app/ and
// ui/ both use it, so a page model and a widget read the same bytes alike.
inline QString qtext(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace kestrelane
