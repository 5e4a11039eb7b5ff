#include "ui/dashboard/PairedDevicesView.h"

#include "app/DevicesPage.h"
#include "app/DevicesPageModel.h"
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

    void display(const PhoneCard& device) {
        name_->setText(device.name);
        status_->setText(device.status);
        status_->setTone(device.isStale ? Tone::orange : Tone::secondary);
        // The circle is named for assistive technology.
        dot_->setAccessibleName(device.circleName);
        dot_->setTone(device.isStale ? Tone::orange : Tone::green);
    }

private:
    Label* name_;
    Label* status_;
    StatusDot* dot_;
};

// A phone's card is known by the phone's id.
struct PairedDevicesView::DeviceKey {
    const std::string& operator()(const PhoneCard& phone) const { return phone.id; }
};

PairedDevicesView::PairedDevicesView(AppModel& model, QWidget* parent)
    : PageFrame(PageFrameStyle::standard(), parent), page_(new DevicesPageModel(model, this)),
      statusCard_(new Card),
      headline_(new SymbolLabel("iphone.and.arrow.forward", QString(), TextStyle::title2)),
      detail_(new Label(QString(), TextStyle::body, Tone::secondary)),
      modeMessage_(new Label(QString(), TextStyle::callout, Tone::secondary)) {
    const DevicesPage page = page_->page();
    addChild(new PageHeader(page.title, page.subtitle));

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
            .display = [](DeviceCard& card, const PhoneCard& phone) { card.display(phone); },
        });

    coalescer_ = new UpdateCoalescer(
        page_, &DevicesPageModel::changed, [this] { refresh(); }, this);
    refresh();
}

PairedDevicesView::~PairedDevicesView() = default;

void PairedDevicesView::refresh() {
    display(page_->page());
}

void PairedDevicesView::display(const DevicesPage& page) {
    headline_->setSymbol(page.symbol);
    headline_->setText(page.headline);
    detail_->setText(page.detail);
    modeMessage_->setVisible(page.modeMessage.has_value());
    modeMessage_->setText(page.modeMessage.value_or(QString()));
    // One element for assistive technology: the texts together.
    statusCard_->setAccessibleName(page.spoken);

    devices_->setRows(page.phones);
}

std::vector<Card*> PairedDevicesView::deviceCards() const {
    return {devices_->widgets().begin(), devices_->widgets().end()};
}

} // namespace kestrelane
