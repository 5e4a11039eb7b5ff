/*
 * Measures and paints the week's task cards as a RowDelegate of a list. Metrics::measure fixes the
 * fonts, line heights and Move button size once, and both shapeHeight and CardLayout stack the
 * same parts from them (title lines, detail row, optional note, Move pull-down), so rowHeight,
 * hitRect, controlRect and paintRow agree on where each part lies. paintRow draws a shadow, the
 * card fill, a focus ring, the clamped title, a hidden shared PriorityBadge rendered in place, the
 * estimate, the note and the Move pull-down. Title layouts are cached by card key, and an
 * estimated card whose drawn title has another line count reports it through titleMeasured once
 * painting is over.
 */
#include "ui/planner/WeekCardDelegate.h"

#include "ui/planner/PriorityBadge.h"
#include "ui/planner/RoundedFill.h"
#include "ui/planner/WeekCards.h"
#include "ui/toolkit/ClampedText.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/Symbols.h"
#include "ui/toolkit/TextStyle.h"
#include "ui/toolkit/Tone.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <algorithm>

namespace kestrelane {

namespace {

const QString editAction = QStringLiteral("Edit");
const QString moveTitle = QStringLiteral("Move");

// The Move pull-down's insides.
constexpr int moveHorizontalPadding = 8;
constexpr int moveVerticalPadding = 3;
constexpr int moveGap = 4;

// The chevron is the caption's ascent less two, but never under 8: an ascent of 13 gives 11, one
// of 9 gives 8.
int chevronSize(const QFontMetrics& caption) {
    return std::max(8, caption.ascent() - 2);
}

const WeekCard& cardAt(const QModelIndex& index) {
    return rowOrEmpty<WeekCard>(index);
}

// The lines of a card's note on a card `width` wide (none without one).
int noteLinesOf(const WeekCard& card, const WeekCardDelegate::Metrics& metrics, int width) {
    if (!card.text.dayNote) {
        return 0;
    }
    // The note wraps inside the padding on both sides, with noteLines passed as its limit.
    return ClampedText::lineCount(*card.text.dayNote, metrics.captionFont,
                                  width - 2 * WeekCardDelegate::padding,
                                  WeekCardDelegate::noteLines);
}

// The parts of a card whose content is `row`.
struct CardLayout {
    QRect shape;
    QRect title;
    QRect detail;
    QRect note;
    QRect move;

    // Stacks the parts inside the padded shape in the same order and sizes as
    // Metrics::shapeHeight, so the parts fill exactly the height the row was given.
    CardLayout(const QStyleOptionViewItem& row, const WeekCardDelegate::Metrics& metrics, int lines,
               int noteLines) {
        const int padding = WeekCardDelegate::padding;
        const int spacing = WeekCardDelegate::spacing;
        shape = QRect(row.rect.left(), row.rect.top(), row.rect.width(),
                      metrics.shapeHeight(lines, noteLines));
        const QRect inner = shape.adjusted(padding, padding, -padding, -padding);
        title = QRect(inner.left(), inner.top(), inner.width(), lines * metrics.titleLine);
        // QRect::bottom() is top + height - 1, hence the +1 before each gap.
        detail =
            QRect(inner.left(), title.bottom() + 1 + spacing, inner.width(), metrics.detailRow);
        int below = detail.bottom() + 1 + spacing;
        // Without a note, `note` stays an empty rectangle and the Move button follows the detail
        // row directly.
        if (noteLines > 0) {
            note = QRect(inner.left(), below, inner.width(), noteLines * metrics.captionLine);
            below = note.bottom() + 1 + spacing;
        }
        // In a right-to-left layout the button is mirrored to the inner rectangle's right edge.
        move = QStyle::visualRect(row.direction, inner,
                                  QRect(QPoint(inner.left(), below), metrics.moveButton));
    }
    CardLayout(const QStyleOptionViewItem& row, const WeekCardDelegate::Metrics& metrics,
               const WeekCard& card)
        : CardLayout(row, metrics, card.lines, noteLinesOf(card, metrics, row.rect.width())) {}
};

} // namespace

// A temporary normal-priority badge lends its height, so the detail row is the taller of the badge
// and a caption line.
WeekCardDelegate::Metrics WeekCardDelegate::Metrics::measure() {
    Metrics metrics;
    metrics.titleFont = textStyleFont(TextStyle::subheadline, QFont::DemiBold);
    metrics.captionFont = textStyleFont(TextStyle::caption);
    metrics.titleLine = QFontMetrics(metrics.titleFont).lineSpacing();
    const QFontMetrics caption(metrics.captionFont);
    const PriorityBadge badge(TaskPriority::normal);
    metrics.detailRow = std::max(badge.sizeHint().height(), caption.height());
    metrics.captionLine = caption.lineSpacing();
    // The button is the padding, the title's advance, the gap, the chevron and the padding again
    // wide, and a caption line plus 3 above and below tall.
    metrics.moveButton = QSize(moveHorizontalPadding + caption.horizontalAdvance(moveTitle) +
                                   moveGap + chevronSize(caption) + moveHorizontalPadding,
                               caption.height() + 2 * moveVerticalPadding);
    return metrics;
}

// Adds the same parts CardLayout places: two title lines without a note give 2·padding +
// 2·titleLine + spacing + detailRow + spacing + the button's height; a note adds its lines plus
// one more spacing.
int WeekCardDelegate::Metrics::shapeHeight(int lines, int noteLines) const {
    const int note = noteLines > 0 ? noteLines * captionLine + spacing : 0;
    return 2 * padding + lines * titleLine + spacing + detailRow + spacing + note +
           moveButton.height();
}

WeekCardDelegate::WeekCardDelegate(const Metrics& metrics, QWidget* list)
    : RowDelegate(cardSpacing - shadowRoom, list), metrics_(metrics),
      badge_(new PriorityBadge(TaskPriority::normal, list)) {
    // Never shown itself: paintRow only renders it into the painter.
    badge_->hide();
}

WeekCardDelegate::~WeekCardDelegate() = default;

int WeekCardDelegate::rowHeight(const QModelIndex& index, int width) const {
    const WeekCard& card = cardAt(index);
    // shadowRoom below the shape leaves space for the shadow that paintRow draws under the card's
    // lower edge.
    return metrics_.shapeHeight(card.lines, noteLinesOf(card, metrics_, width)) + shadowRoom;
}

QRect WeekCardDelegate::hitRect(const QStyleOptionViewItem& row, const QModelIndex& index) const {
    // Only the card's shape takes clicks, not the shadow room below it.
    return CardLayout(row, metrics_, cardAt(index)).shape;
}

QStringList WeekCardDelegate::rowTexts(const QModelIndex& index) const {
    const WeekCard& card = cardAt(index);
    // Title and priority are always read; the estimate and note only when the card has them.
    QStringList texts{card.text.title, card.text.priority};
    if (card.text.estimate) {
        texts << *card.text.estimate;
    }
    if (card.text.dayNote) {
        texts << *card.text.dayNote;
    }
    return texts;
}

QString WeekCardDelegate::rowAction(const QModelIndex&) const {
    return editAction;
}

std::vector<RowControl> WeekCardDelegate::rowControls(const QModelIndex&) const {
    // The single control, Move, has index 0; controlRect, paintMove's states and the fill choice
    // all rely on that index.
    return {{moveTitle, true}};
}

QRect WeekCardDelegate::controlRect(const QStyleOptionViewItem& row, const QModelIndex& index,
                                    int control) const {
    return control == 0 ? CardLayout(row, metrics_, cardAt(index)).move : QRect();
}

const ClampedText& WeekCardDelegate::title(const Uuid& key, const QString& text, int width) const {
    // Once 512 titles are kept, a new key drops the whole cache rather than one entry.
    if (titles_.size() >= 512 && !titles_.contains(key)) {
        // Only the cards drawn lately are worth keeping.
        titles_.clear();
    }
    std::unique_ptr<ClampedText>& laidOut = titles_[key];
    // A kept layout is rebuilt when the text, the title font or the width no longer matches it.
    if (!laidOut || !laidOut->holds(text, metrics_.titleFont, width)) {
        laidOut = std::make_unique<ClampedText>(text, metrics_.titleFont, width, titleLines);
    }
    return *laidOut;
}

void WeekCardDelegate::paintRow(QPainter& painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index, const State& state) const {
    const WeekCard& card = cardAt(index);
    const CardLayout layout(option, metrics_, card);
    const QPalette& palette = option.palette;

    // A soft shadow one point below: black at 4 %, blurred over about 2
    // points. Only its lower end shows below the card.
    const QRectF shape(layout.shape);
    // Only a strip 2·radius tall at the card's bottom gets the two shadow fills: a wider, fainter
    // one lower down, then a nearer one, both covered by the card except where they stick out
    // below.
    const QRectF lowerEnd(shape.left(), shape.bottom() - 2 * radius, shape.width(), 2 * radius);
    fillRoundedRect(painter, lowerEnd.adjusted(-1, 1, 1, 2), radius + 1,
                    QColor::fromRgbF(0, 0, 0, 0.015f));
    fillRoundedRect(painter, lowerEnd.translated(0, 1), radius, QColor::fromRgbF(0, 0, 0, 0.025f));
    fillRoundedRect(painter, shape, radius, palette.color(QPalette::Base));
    if (state.focused) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath ring;
        // Inset by a point with a radius one smaller, so the 2-point pen stays inside the card's
        // edge.
        ring.addRoundedRect(shape.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
        painter.setPen(QPen(toneColor(Tone::accent, palette), 2));
        painter.drawPath(ring);
        painter.restore();
    }

    painter.setPen(toneColor(Tone::primary, palette));
    const ClampedText& title = this->title(card.key(), card.text.title, layout.title.width());
    title.draw(painter, layout.title, title.titleEdge(option.direction));
    // An estimated card's height was worked out from a guessed line count; the queued call lets
    // the height change after this paint instead of during it, with the id and count copied into
    // the call.
    if (card.estimated && title.lineCount() != card.lines) {
        // The card's height follows, after this drawing.
        QMetaObject::invokeMethod(
            const_cast<WeekCardDelegate*>(this),
            [this, id = card.task.id, lines = title.lineCount()] {
                emit const_cast<WeekCardDelegate*>(this)->titleMeasured(id, lines);
            },
            Qt::QueuedConnection);
    }

    // The one shared badge is set, sized and rendered for each card in turn, centred vertically in
    // the detail row and mirrored in right-to-left layouts.
    badge_->setPriority(card.task.priority);
    const QSize badgeSize = badge_->sizeHint();
    if (badge_->size() != badgeSize) {
        badge_->resize(badgeSize);
    }
    const QRect badge = QStyle::visualRect(
        option.direction, layout.detail,
        QRect(QPoint(layout.detail.left(),
                     layout.detail.top() + (layout.detail.height() - badgeSize.height()) / 2),
              badgeSize));
    painter.save();
    painter.translate(badge.topLeft());
    badge_->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.restore();

    // The estimate sits at the detail row's trailing end, opposite the badge.
    if (card.text.estimate) {
        painter.setFont(metrics_.captionFont);
        painter.drawText(layout.detail,
                         static_cast<int>(QStyle::visualAlignment(
                             option.direction, Qt::AlignRight | Qt::AlignVCenter)),
                         *card.text.estimate);
    }
    if (card.text.dayNote) {
        painter.save();
        painter.setPen(toneColor(Tone::orange, palette));
        // The note is laid out again on every paint, unlike the cached title.
        const ClampedText note(*card.text.dayNote, metrics_.captionFont, layout.note.width(),
                               noteLines);
        note.draw(painter, layout.note, option.direction);
        painter.restore();
    }
    paintMove(painter, layout.move, option, state);
}

void WeekCardDelegate::paintMove(QPainter& painter, const QRect& rect,
                                 const QStyleOptionViewItem& option, const State& state) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = option.palette.color(QPalette::WindowText);
    // Pressing wins over hovering: 0.16 while pressed, 0.11 while hovered, 0.07 otherwise.
    const double fill = state.pressedControl == 0 ? 0.16 : state.hoveredControl == 0 ? 0.11 : 0.07;
    QPainterPath shape;
    // Inset by half a point so that the focus outline drawn on the same path stays within the
    // button's rectangle.
    shape.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    painter.fillPath(shape, withOpacity(ink, fill));
    if (state.focusedControl == 0) {
        painter.setPen(QPen(toneColor(Tone::accent, option.palette), 1.5));
        painter.drawPath(shape);
    }
    const QFontMetrics caption(metrics_.captionFont);
    const int size = chevronSize(caption);
    const QRect inner = rect.adjusted(moveHorizontalPadding, 0, -moveHorizontalPadding, 0);
    // The text takes the inner width less the chevron and gap; the chevron sits at the inner end,
    // centred vertically, and both swap sides in right-to-left layouts.
    const QRect text =
        QStyle::visualRect(option.direction, inner, inner.adjusted(0, 0, -(size + moveGap), 0));
    const QRect arrow = QStyle::visualRect(
        option.direction, inner,
        QRect(inner.right() + 1 - size, rect.top() + (rect.height() - size) / 2, size, size));
    painter.setPen(ink);
    painter.setFont(metrics_.captionFont);
    painter.drawText(text,
                     static_cast<int>(QStyle::visualAlignment(option.direction,
                                                              Qt::AlignLeft | Qt::AlignVCenter)),
                     moveTitle);
    // The chevron pixmap is made at the painting device's pixel ratio, or 1 without a device, so
    // that it stays sharp on dense screens.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    painter.drawPixmap(arrow, symbolPixmap("chevron.down", size, withOpacity(ink, 0.7), ratio));
    painter.restore();
}

} // namespace kestrelane
