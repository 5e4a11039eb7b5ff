#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrelane {

struct PairingViewModel;

// One paired phone's card on the devices page.
struct PhoneCard {
    std::string id;
    QString name;
    // "Protected until 11:00 · Seen 5m ago".
    QString status;
    // Last seen 300 seconds ago or more: the status and the circle show it.
    bool isStale = false;
    // The circle's name for assistive technology.
    QString circleName;

    bool operator==(const PhoneCard&) const = default;
};

// What the devices page shows: its header, the status card of the pairing
// presentation (a symbol, the headline, the detail and, while a session runs,
// the mode message), and one card per paired phone. This version pairs no
// phone, so the page offers no steps to pair one.
struct DevicesPage {
    QString title;
    QString subtitle;
    // A shield beside a confirmed protection, a checked circle beside
    // "Paired", the phone otherwise.
    std::string_view symbol;
    QString headline;
    QString detail;
    std::optional<QString> modeMessage;
    // The status card's texts as assistive technology reads it, as one
    // element.
    QString spoken;
    std::vector<PhoneCard> phones;

    bool operator==(const DevicesPage&) const = default;
};

DevicesPage devicesPage(const PairingViewModel& presentation);

} // namespace kestrelane
