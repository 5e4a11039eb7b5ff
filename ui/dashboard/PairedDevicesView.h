#pragma once

#include "ui/toolkit/PageFrame.h"

#include <memory>
#include <string>
#include <vector>

namespace kestrelane {

class AppModel;
class Card;
class DevicesPageModel;
class Label;
class SymbolLabel;
class UpdateCoalescer;
struct DevicesPage;
struct PhoneCard;
template <class Row, class Widget, class KeyOf>
class RowWidgets;

// The page of the destination "Devices" (DevicesPage.h): the header, the
// status card (symbol, headline, detail and, while a session runs, the mode
// message; read by assistive technology as one element), then one card per
// paired phone (name, status and last-seen line, and a circle: orange when
// stale, green otherwise). Read-only; follows its page model, updated in
// place.
class PairedDevicesView : public PageFrame {
    Q_OBJECT

public:
    explicit PairedDevicesView(AppModel& model, QWidget* parent = nullptr);
    ~PairedDevicesView() override;

    // Draws its page model's page.
    void refresh();
    // Draws `page`: this version's page model gives no phone cards, which a
    // page of the pairing library has.
    void display(const DevicesPage& page);

    Card* statusCard() const { return statusCard_; }
    SymbolLabel* headline() const { return headline_; }
    Label* detail() const { return detail_; }
    Label* modeMessage() const { return modeMessage_; }
    // The phone cards, top to bottom.
    std::vector<Card*> deviceCards() const;

    class DeviceCard;

private:
    struct DeviceKey;
    using Devices = RowWidgets<PhoneCard, DeviceCard, DeviceKey>;

    DevicesPageModel* page_;
    Card* statusCard_;
    SymbolLabel* headline_;
    Label* detail_;
    Label* modeMessage_;
    std::unique_ptr<Devices> devices_;
    UpdateCoalescer* coalescer_ = nullptr;
};

} // namespace kestrelane
