#include "ui/toolkit/PageFrame.h"

#include "ui/toolkit/ClampedLabel.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/Tone.h"

#include <QLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>
#include <utility>

namespace kestrelane {

namespace {

// A page header's subtitle: more than any page's own words take in the
// narrowest column.
constexpr int subtitleLines = 4;

// Holds one widget, as wide as the room allows up to its maximum width, and
// centred horizontally; its height follows its width (wrapping text).
class CentredColumnLayout final : public QLayout {
public:
    explicit CentredColumnLayout(QWidget* parent) : QLayout(parent) {
        setContentsMargins(0, 0, 0, 0);
    }
    ~CentredColumnLayout() override { delete item_; }

    void addItem(QLayoutItem* item) override {
        delete item_;
        item_ = item;
    }
    int count() const override { return item_ ? 1 : 0; }
    QLayoutItem* itemAt(int index) const override { return index == 0 ? item_ : nullptr; }
    QLayoutItem* takeAt(int index) override {
        if (index != 0 || !item_) {
            return nullptr;
        }
        return std::exchange(item_, nullptr);
    }
    QSize sizeHint() const override { return item_ ? item_->sizeHint() : QSize(); }
    // The scroll area makes the canvas as tall as its height for the
    // viewport's width (and at least the viewport). A minimum height would
    // add up the children's own minimums, which wrapping text measures at
    // narrower widths than it gets: the page would scroll on past its end.
    QSize minimumSize() const override { return {0, 0}; }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return item_ && item_->hasHeightForWidth(); }
    int heightForWidth(int width) const override {
        return item_ ? item_->heightForWidth(columnWidth(width)) : -1;
    }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        if (!item_) {
            return;
        }
        const int width = columnWidth(rect.width());
        item_->setGeometry(
            QRect(rect.x() + (rect.width() - width) / 2, rect.y(), width, rect.height()));
    }

private:
    int columnWidth(int room) const { return std::min(room, item_->maximumSize().width()); }

    QLayoutItem* item_ = nullptr;
};

} // namespace

PageFrame::PageFrame(PageFrameStyle style, QWidget* parent)
    : QScrollArea(parent), style_(style), column_(new QVBoxLayout) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No stop for Tab: the page itself shows no focus and takes no typing.
    // The focus moves through its controls, and the page scrolls to each.
    setFocusPolicy(Qt::NoFocus);

    auto* canvas = new QWidget;
    canvas->setAutoFillBackground(false);
    auto* centring = new CentredColumnLayout(canvas);

    auto* columnWidget = new QWidget;
    columnWidget->setMaximumWidth(style_.maxWidth);
    columnWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    columnWidget->setLayout(column_);
    column_->setContentsMargins(style_.padding, style_.padding, style_.padding, style_.padding);
    column_->setSpacing(style_.spacing);
    column_->addStretch(1);

    centring->addWidget(columnWidget);
    setWidget(canvas);
    applyBackground();
}

void PageFrame::addChild(QWidget* child) {
    const bool grows = child->sizePolicy().horizontalPolicy() & QSizePolicy::GrowFlag;
    // Before the trailing stretch, which keeps short pages at the top.
    column_->insertWidget(column_->count() - 1, child, 0, grows ? Qt::Alignment() : Qt::AlignLeft);
}

QSize PageFrame::sizeHint() const {
    const int line = fontMetrics().height();
    return {36 * line, 24 * line};
}

void PageFrame::applyBackground() {
    // The window's own background shows through, or the gradient painted
    // below: a gradient put into the palette would be inherited as the
    // "window colour" of every control on the page.
    viewport()->setAutoFillBackground(false);
    widget()->setAutoFillBackground(false);
}

void PageFrame::paintEvent(QPaintEvent* event) {
    if (!style_.accentGradient) {
        QScrollArea::paintEvent(event);
        return;
    }
    QPainter painter(viewport());
    const QPalette& colors = palette();
    const QColor window = colors.color(QPalette::Window);
    // The accent at 5 % over the window colour at the bottom.
    QLinearGradient gradient(0, 0, 0, viewport()->height());
    gradient.setColorAt(0, window);
    gradient.setColorAt(1, blend(window, toneColor(Tone::accent, colors), 0.05));
    painter.fillRect(viewport()->rect(), gradient);
}

PageHeader::PageHeader(const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent), title_(new Label(title, TextStyle::largeTitle)),
      subtitle_(new ClampedLabel(subtitle, TextStyle::body, subtitleLines)) {
    title_->setTextStyle(TextStyle::largeTitle, QFont::Bold);
    title_->setWrapping(true);
    // The subtitle may quote data (the title of the task a session
    // protects): a few lines at most, laid out only as far as they show.
    subtitle_->setTone(Tone::secondary);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    stack->addWidget(title_);
    stack->addWidget(subtitle_);
}

} // namespace kestrelane
