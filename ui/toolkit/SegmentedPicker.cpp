#include "SegmentedPicker.h"

#include "Label.h"
#include "TextStyle.h"
#include "Tone.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace kestrelane {

namespace {

constexpr int trackInset = 2;
constexpr double trackRadius = 7;

class Segment final : public QAbstractButton {
public:
    Segment(const QString& label, QWidget* parent) : QAbstractButton(parent) {
        setText(mnemonicSafe(label));
        setAccessibleName(label);
        setCheckable(true);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setFont(textStyleFont(TextStyle::body));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text().replace(QLatin1String("&&"), QLatin1String("&"))) +
                    28,
                metrics.height() + 10};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette& colors = palette();
        const bool dark = isDarkPalette(colors);
        if (isChecked()) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), trackRadius - 1.5,
                                trackRadius - 1.5);
            painter.fillPath(path, dark ? QColor(255, 255, 255, 46) : QColor(Qt::white));
            painter.setPen(QPen(withOpacity(colors.color(QPalette::WindowText), 0.10), 0.8));
            painter.drawPath(path);
        } else if (underMouse() || isDown()) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), trackRadius - 2,
                                trackRadius - 2);
            painter.fillPath(path, withOpacity(colors.color(QPalette::WindowText), 0.05));
        }
        // The ring shows only for focus moved with the keyboard.
        if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
            painter.setPen(QPen(toneColor(Tone::accent, colors), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), trackRadius - 2,
                                    trackRadius - 2);
        }
        painter.setPen(colors.color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                    QPalette::WindowText));
        QFont drawn = font();
        if (isChecked()) {
            drawn.setWeight(QFont::DemiBold);
        }
        painter.setFont(drawn);
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextShowMnemonic, text());
    }

    void enterEvent(QEnterEvent* event) override {
        QAbstractButton::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent* event) override {
        QAbstractButton::leaveEvent(event);
        update();
    }
};

} // namespace

SegmentedPicker::SegmentedPicker(const QString& title, const QStringList& labels, QWidget* parent)
    : QWidget(parent), group_(new QButtonGroup(this)) {
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(trackInset, trackInset, trackInset, trackInset);
    row->setSpacing(2);
    group_->setExclusive(true);
    for (const QString& label : labels) {
        auto* segment = new Segment(label, this);
        group_->addButton(segment, static_cast<int>(segments_.size()));
        segments_.push_back(segment);
        row->addWidget(segment);
    }
    connect(group_, &QButtonGroup::idClicked, this, &SegmentedPicker::activated);
}

int SegmentedPicker::currentIndex() const {
    return group_->checkedId();
}

void SegmentedPicker::setCurrentIndex(int index) {
    if (index == currentIndex()) {
        return;
    }
    if (index < 0 || index >= count()) {
        // An exclusive group keeps one button checked; lift the rule to clear.
        group_->setExclusive(false);
        if (QAbstractButton* checked = group_->checkedButton()) {
            checked->setChecked(false);
        }
        group_->setExclusive(true);
        return;
    }
    segments_[static_cast<size_t>(index)]->setChecked(true);
}

void SegmentedPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), trackRadius, trackRadius);
    painter.fillPath(track, withOpacity(palette().color(QPalette::WindowText), 0.07));
}

} // namespace kestrelane
