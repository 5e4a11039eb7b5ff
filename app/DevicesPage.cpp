/*
 * Builds the devices page from a pairing presentation. The standing is mapped to a symbol name,
 * the texts are converted to QString, and the status card's texts are joined into one spoken
 * element. Each presented device becomes a PhoneCard.
 */
#include "app/DevicesPage.h"

#include "app/SpokenText.h"
#include "qtsupport/QText.h"
#include "sync/PairingViewModel.h"

namespace kestrelane {

namespace {

// Any standing other than protected or paired falls out of the switch and gets the phone symbol.
std::string_view standingSymbol(PairingViewModel::Standing standing) {
    switch (standing) {
    case PairingViewModel::Standing::phoneProtected:
        return "checkmark.shield.fill";
    case PairingViewModel::Standing::paired:
        return "checkmark.circle.fill";
    case PairingViewModel::Standing::other:
        break;
    }
    return "iphone.and.arrow.forward";
}

PhoneCard phoneCard(const PairingDevicePresentation& device) {
    // The status joins the status text and the last-seen text with a middle dot. The stale flag
    // chooses the circle's spoken name.
    return {device.id, qtext(device.name),
            qtext(device.statusText + " \u00b7 " + device.lastSeenText), device.isStale,
            device.isStale ? QStringLiteral("Connection stale")
                           : QStringLiteral("Recently connected")};
}

} // namespace

DevicesPage devicesPage(const PairingViewModel& presentation) {
    DevicesPage page;
    // What a version that pairs no phone can say of the page: what runs here.
    page.title = QStringLiteral("Devices");
    page.subtitle =
        QStringLiteral("Your focus sessions and website blocking run on this computer alone.");
    page.symbol = standingSymbol(presentation.standing);
    page.headline = qtext(presentation.headline);
    page.detail = qtext(presentation.detail);
    if (presentation.modeMessage) {
        page.modeMessage = qtext(*presentation.modeMessage);
    }
    // Read in the order headline, detail, then the mode message, which is included only when
    // present.
    QStringList spoken{page.headline, page.detail};
    if (page.modeMessage) {
        spoken << *page.modeMessage;
    }
    page.spoken = joinedSentences(spoken);
    page.phones.reserve(presentation.devices.size());
    for (const PairingDevicePresentation& device : presentation.devices) {
        page.phones.push_back(phoneCard(device));
    }
    return page;
}

} // namespace kestrelane
