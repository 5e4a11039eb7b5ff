#include "ui/dashboard/PairedDevicesView.h"

#include "app/AppModel.h"
#include "app/DevicesPage.h"
#include "app/PageModel.h"
#include "sync/PairingViewModel.h"
#include "ui/toolkit/Card.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/RowWidgets.h"
#include "ui/toolkit/StatusDot.h"
#include "ui/toolkit/SymbolLabel.h"
#include "ui/toolkit/UpdateCoalescer.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kestrelane {

// One paired phone: symbol, name over "status · last seen", the circle.
class PairedDevicesView::DeviceCard final : public Card {
public:
    explicit DeviceCard(QWidget* parent)
        : Card(parent), name_(new Label(QString(), TextStyle::headline)),
          status_(new Label(QString(), TextStyle::caption, Tone::secondary)),
          dot_(new StatusDot(9, Tone::green)) {
        setExpandsToWidth(true);
        name_->setWrapping(true);
        status_->setWrapping(true);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(3);
        texts->addWidget(name_);
        texts->addWidget(status_);
        auto* row = new QHBoxLayout;
        row->setSpacing(14);
        const int symbolSize = QFontMetrics(textStyleFont(TextStyle::title2)).height();
        row->addWidget(new SymbolImage("iphone", symbolSize, Tone::primary), 0, Qt::AlignVCenter);
        row->addLayout(texts, 1);
        row->addWidget(dot_, 0, Qt::AlignVCenter);
        contentLayout()->addLayout(row);
    }

    void display(const PairingDevicePresentation& device) {
        name_->setText(qtext(device.name));
        status_->setText(qtext(device.statusText + " \u00b7 " + device.lastSeenText));
        status_->setTone(device.isStale ? Tone::orange : Tone::secondary);
        // The circle is named for assistive technology.
        dot_->setAccessibleName(device.isStale ? QStringLiteral("Connection stale")
                                               : QStringLiteral("Recently connected"));
        dot_->setTone(device.isStale ? Tone::orange : Tone::green);
    }

private:
    Label* name_;
    Label* status_;
    StatusDot* dot_;
};

// A phone's card is known by the phone's id.
struct PairedDevicesView::DeviceKey {
    const std::string& operator()(const PairingDevicePresentation& device) const {
        return device.id;
    }
};

std::string_view pairingStatusSymbol(std::string_view headline) {
    if (headline.starts_with("Protected")) {
        return "checkmark.shield.fill";
    }
    if (headline == "Paired") {
        return "checkmark.circle.fill";
    }
    return "iphone.and.arrow.forward";
}

PairedDevicesView::PairedDevicesView(AppModel& model, QWidget* parent)
    : PageFrame(PageFrameStyle::standard(), parent), model_(model), statusCard_(new Card),
      headline_(new SymbolLabel("iphone.and.arrow.forward", QString(), TextStyle::title2)),
      detail_(new Label(QString(), TextStyle::body, Tone::secondary)),
      modeMessage_(new Label(QString(), TextStyle::callout, Tone::secondary)) {
    addChild(new PageHeader(QStringLiteral("Devices"), devicesPageSubtitle()));

    headline_->setWeight(QFont::Bold);
    // The status card hugs its text, wrapping it only in a narrow column.
    for (Label* label : {headline_->textLabel(), detail_, modeMessage_}) {
        label->setWrapping(true);
        label->setPrefersOneLine(true);
    }
    // Its height follows the wrapped text, not the one-line size hint.
    statusCard_->setSizePolicy(statusCard_->sizePolicy().horizontalPolicy(),
                               QSizePolicy::Preferred);
    statusCard_->contentLayout()->setSpacing(8);
    statusCard_->contentLayout()->addWidget(headline_);
    statusCard_->contentLayout()->addWidget(detail_);
    statusCard_->contentLayout()->addWidget(modeMessage_);
    addChild(statusCard_);

    // No card of steps to pair a phone: this version pairs none, and steps
    // that cannot be followed would still reach a screen reader hidden. The
    // phone cards follow the status card in the column.
    devices_ = std::make_unique<Devices>(
        column(), column()->indexOf(statusCard_) + 1,
        Devices::Parts{
            .make = [](QWidget* owner) { return new DeviceCard(owner); },
            .display = [](DeviceCard& card,
                          const PairingDevicePresentation& device) { card.display(device); },
        });

    // What it shows: the pairing presentation (its "Seen 5m ago" follows the clock).
    auto* shown = new PageModel(model_,
                                {PublishedValue::pairingState, PublishedValue::pairedDevices,
                                 PublishedValue::pairedDeviceProtection,
                                 PublishedValue::blockingSessions, PublishedValue::now},
                                this);
    coalescer_ = new UpdateCoalescer(
        shown, &PageModel::changed, [this] { refresh(); }, this);
    refresh();
}

PairedDevicesView::~PairedDevicesView() = default;

void PairedDevicesView::refresh() {
    const PairingViewModel presentation = model_.pairedDevicesPresentation();
    headline_->setSymbol(pairingStatusSymbol(presentation.headline));
    headline_->setText(qtext(presentation.headline));
    detail_->setText(qtext(presentation.detail));
    modeMessage_->setVisible(presentation.modeMessage.has_value());
    modeMessage_->setText(qtext(presentation.modeMessage.value_or(std::string())));
    // One element for assistive technology: the texts together.
    QStringList spoken{headline_->text(), detail_->text()};
    if (presentation.modeMessage) {
        spoken << modeMessage_->text();
    }
    statusCard_->setAccessibleName(joinedSentences(spoken));

    devices_->setRows(presentation.devices);
}

std::vector<Card*> PairedDevicesView::deviceCards() const {
    return {devices_->widgets().begin(), devices_->widgets().end()};
}

} // namespace kestrelane
