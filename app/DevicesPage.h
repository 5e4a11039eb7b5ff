#pragma once

#include <QString>

namespace kestrelane {

// What the devices page says under its title: what it shows in a version
// that pairs no phone, so it offers nothing that cannot be done here.
inline QString devicesPageSubtitle() {
    return QStringLiteral("Your focus sessions and website blocking run on this computer alone.");
}

} // namespace kestrelane
