/*
 * Builds the picker from Segment buttons held in an exclusive QButtonGroup whose ids are the
 * segments' indexes, so the group's checked id is the current index. Clicks, arrow keys,
 * accessible actions and setCurrentIndex() all change the choice through setChecked, and each
 * segment's toggled signal brings the change to segmentToggled(). That method moves the single Tab
 * stop, tells assistive technology and emits valueChanged once. The picker filters its segments'
 * key presses to choose neighbours, and the accessibility factory installed by the constructor
 * gives segments a radio-button interface and the picker a grouping one. The picker paints only
 * the track; each segment paints its own face.
 */
#include "ui/toolkit/SegmentedPicker.h"

#include "ui/toolkit/FocusRing.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/TextStyle.h"
#include "ui/toolkit/Tone.h"

#include <QAccessibleWidget>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace kestrelane {

namespace {

// trackInset is the gap between the track's edge and the segments. trackRadius is the track's
// corner radius; the segment faces use smaller radii derived from it so they sit inside the
// track's corners.
constexpr int trackInset = 2;
constexpr double trackRadius = 7;

// A checkable button that paints its own face, text and focus ring. The picker later switches its
// focus policy between Tab and none.
class Segment final : public QAbstractButton {
    Q_OBJECT

public:
    Segment(const QString& label, QWidget* parent) : QAbstractButton(parent) {
        // The shown text goes through mnemonicSafe and is drawn with TextShowMnemonic, while the
        // accessible name keeps the label as given.
        setText(mnemonicSafe(label));
        setAccessibleName(label);
        setCheckable(true);
        setFocusPolicy(Qt::TabFocus);
        FocusRing::drawsOwnRing(this);
        setCursor(Qt::PointingHandCursor);
        setFont(textStyleFont(TextStyle::body));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // Measures the text with "&&" collapsed to "&", as it is drawn, then adds 28 px across and 10
    // px down. For example, a label 40 px wide in a font 16 px high asks for 68 × 26.
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text().replace(QLatin1String("&&"), QLatin1String("&"))) +
                    28,
                metrics.height() + 10};
    }
    // The minimum equals the hint, so a layout never squeezes a segment below its text; with an
    // Expanding horizontal policy it can only grow.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette& colors = palette();
        const bool dark = isDarkPalette(colors);
        // The chosen face is inset half a pixel so its thin outline stays inside the widget, with
        // a radius of trackRadius - 1.5, i.e. 5.5. The hover fill is inset 1 px with a radius of
        // 5.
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
            // The ring uses the same inset and radius as the hover fill, in the accent tone.
            painter.setPen(QPen(toneColor(Tone::accent, colors), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), trackRadius - 2,
                                    trackRadius - 2);
        }
        // A disabled picker draws its text in the Disabled palette group's colour.
        painter.setPen(colors.color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                    QPalette::WindowText));
        QFont drawn = font();
        if (isChecked()) {
            drawn.setWeight(QFont::DemiBold);
        }
        painter.setFont(drawn);
        // In the text's own direction: "25 min" stays so in a right-to-left
        // window.
        painter.setLayoutDirection(text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextShowMnemonic, text());
    }

    // paintEvent reads underMouse(), so entering and leaving must repaint for the hover fill to
    // follow the pointer.
    void enterEvent(QEnterEvent* event) override {
        QAbstractButton::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent* event) override {
        QAbstractButton::leaveEvent(event);
        update();
    }
};

// A segment for assistive technology: a radio button, checked and selected
// while chosen; pressing or toggling it chooses it (a chosen segment stays
// chosen, as a click leaves it).
class SegmentAccessible final : public QAccessibleWidget {
public:
    explicit SegmentAccessible(QAbstractButton* segment)
        : QAccessibleWidget(segment, QAccessible::RadioButton) {}

    // The name comes from the label given to the constructor.
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            return widget()->accessibleName();
        }
        return QAccessibleWidget::text(kind);
    }

    // Checked and selected both follow isChecked(), so a reader sees the choice either as a radio
    // check or as a selection.
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        const bool chosen = segment()->isChecked();
        state.checkable = true;
        state.checked = chosen;
        state.selectable = true;
        state.selected = chosen;
        return state;
    }

    QStringList actionNames() const override {
        if (!widget()->isEnabled()) {
            return {};
        }
        return {pressAction(), toggleAction()};
    }
    // setChecked(true) on the chosen segment changes nothing, and the action never unchecks. A
    // real change goes through toggled, so valueChanged is emitted as for a click.
    void doAction(const QString& name) override {
        if (widget()->isEnabled() && (name == pressAction() || name == toggleAction())) {
            segment()->setChecked(true);
        }
    }

private:
    // The factory makes this interface only for Segment objects, so the widget is a
    // QAbstractButton.
    QAbstractButton* segment() const { return static_cast<QAbstractButton*>(widget()); }
};

// The picker itself: a group named by its title.
class PickerAccessible final : public QAccessibleWidget {
public:
    explicit PickerAccessible(QWidget* picker) : QAccessibleWidget(picker, QAccessible::Grouping) {}
};

// Returns nullptr for any other object, leaving it to the other factories and to Qt's own
// interfaces.
QAccessibleInterface* accessibleSegment(const QString&, QObject* object) {
    if (auto* segment = qobject_cast<Segment*>(object)) {
        return new SegmentAccessible(segment);
    }
    if (auto* picker = qobject_cast<SegmentedPicker*>(object)) {
        return new PickerAccessible(picker);
    }
    return nullptr;
}

} // namespace

SegmentedPicker::SegmentedPicker(const QString& title, const QStringList& labels, QWidget* parent)
    : QWidget(parent), group_(new QButtonGroup(this)) {
    // Installed before any segment is created, so the factory is in place when their interfaces
    // are first asked for.
    QAccessible::installFactory(accessibleSegment);
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(trackInset, trackInset, trackInset, trackInset);
    row->setSpacing(2);
    group_->setExclusive(true);
    for (const QString& label : labels) {
        auto* segment = new Segment(label, this);
        // The id is the segment's index in segments_, so checkedId() gives the current index, or
        // -1 when nothing is checked.
        group_->addButton(segment, static_cast<int>(segments_.size()));
        segments_.push_back(segment);
        row->addWidget(segment);
        // The filter sees the segments' key presses before the segments do.
        segment->installEventFilter(this);
        // Every change of the choice passes here, however it was made.
        connect(segment, &QAbstractButton::toggled, this, &SegmentedPicker::segmentToggled);
    }
    // Nothing is chosen yet, so the first segment becomes the Tab stop.
    updateTabStop();
}

int SegmentedPicker::currentIndex() const {
    return group_->checkedId();
}

// An index outside 0..count()-1 clears the choice. For example, with 3 segments, both 5 and -1
// clear it. The setChecked(false) emits toggled, so segmentToggled() reports -1.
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
        // Exclusivity comes back at once, so later choices again uncheck the previous one.
        group_->setExclusive(true);
        return;
    }
    // The group unchecks the old segment, and both toggled signals reach segmentToggled().
    segments_[static_cast<size_t>(index)]->setChecked(true);
}

void SegmentedPicker::segmentToggled() {
    // Choosing another segment unchecks the old one first: report once, when
    // the new choice stands.
    const int index = currentIndex();
    // When choosing 2 after 0, the first toggled signal already sees checkedId 2 and reports it;
    // the second finds reported_ at 2 and returns. reported_ starts at -1, so clearing a picker
    // that had no choice reports nothing.
    if (index == reported_) {
        return;
    }
    reported_ = index;
    updateTabStop();
    // Selection changes on both the old and the new segment. Telling every segment covers both
    // without remembering which one was chosen before.
    for (QAbstractButton* segment : segments_) {
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(segment, changed);
        QAccessible::updateAccessibility(&event);
    }
    emit valueChanged(index);
}

// max(0, -1) is 0, so the first segment holds the stop while nothing is chosen. With no segments
// the loop does nothing.
void SegmentedPicker::updateTabStop() {
    const int stop = std::max(0, currentIndex());
    for (int i = 0; i < count(); ++i) {
        segments_[static_cast<size_t>(i)]->setFocusPolicy(i == stop ? Qt::TabFocus : Qt::NoFocus);
    }
}

bool SegmentedPicker::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return QWidget::eventFilter(watched, event);
    }
    const auto found = std::find(segments_.begin(), segments_.end(), watched);
    if (found == segments_.end()) {
        return QWidget::eventFilter(watched, event);
    }
    // Only key presses on this picker's own segments get here, so there is at least one segment
    // and `at` is a valid index.
    const int at = static_cast<int>(found - segments_.begin());
    // Left and right follow the reading direction.
    const int forward = layoutDirection() == Qt::RightToLeft ? -1 : 1;
    int target = -1;
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Left:
        target = at - forward;
        break;
    case Qt::Key_Right:
        target = at + forward;
        break;
    // Up and Down follow the index whatever the reading direction.
    case Qt::Key_Up:
        target = at - 1;
        break;
    case Qt::Key_Down:
        target = at + 1;
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = count() - 1;
        break;
    default:
        return QWidget::eventFilter(watched, event);
    }
    // At the ends, the key chooses the same segment again. For example, at index 0 in a
    // left-to-right window, Left gives -1, which is clamped to 0.
    target = std::clamp(target, 0, count() - 1);
    QAbstractButton* chosen = segments_[static_cast<size_t>(target)];
    chosen->setChecked(true);
    // Focus follows the choice onto the new Tab stop. Returning true keeps the segment's own key
    // handling from running as well.
    chosen->setFocus(Qt::TabFocusReason);
    return true;
}

// The picker draws only the track, at 7% of the text colour. The segments, inset by trackInset
// through the layout margins, paint their faces over it.
void SegmentedPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), trackRadius, trackRadius);
    painter.fillPath(track, withOpacity(palette().color(QPalette::WindowText), 0.07));
}

} // namespace kestrelane

#include "SegmentedPicker.moc"
