#pragma once

#include "ui/toolkit/PageFrame.h"

#include <memory>
#include <string>
#include <string_view>

namespace kestrelane {

class AppModel;
class Card;
class Label;
class SymbolLabel;
class UpdateCoalescer;
struct PairingDevicePresentation;
template <class Row, class Widget, class KeyOf>
class RowWidgets;

// The symbol of the devices page's status card for a headline: a shield for
// "Protected…", a checked circle for exactly "Paired", the phone otherwise.
std::string_view pairingStatusSymbol(std::string_view headline);

// The page of the destination "Devices": the header, the status card of the
// model's pairing presentation (symbol, headline, detail and, while a session
// runs, the mode message; read by assistive technology as one element), then
// one card per paired phone (name, status and last-seen line, and a circle:
// orange when stale, green otherwise). This version pairs no phone, so the
// page offers no steps to pair one. Read-only; follows the model, updated in
// place.
class PairedDevicesView : public PageFrame {
    Q_OBJECT

public:
    explicit PairedDevicesView(AppModel& model, QWidget* parent = nullptr);
    ~PairedDevicesView() override;

    void refresh();

    Card* statusCard() const { return statusCard_; }
    SymbolLabel* headline() const { return headline_; }
    Label* detail() const { return detail_; }
    Label* modeMessage() const { return modeMessage_; }
    // The phone cards, top to bottom.
    std::vector<Card*> deviceCards() const;

    class DeviceCard;

private:
    struct DeviceKey;
    using Devices = RowWidgets<PairingDevicePresentation, DeviceCard, DeviceKey>;

    AppModel& model_;
    Card* statusCard_;
    SymbolLabel* headline_;
    Label* detail_;
    Label* modeMessage_;
    std::unique_ptr<Devices> devices_;
    UpdateCoalescer* coalescer_ = nullptr;
};

} // namespace kestrelane
