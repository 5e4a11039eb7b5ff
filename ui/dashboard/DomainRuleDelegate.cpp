/*
 * Lays out and draws each row of the domain list: a check indicator, the rule in a monospaced
 * font, an optional note after it, and a remove button stamped from one hidden QToolButton.
 * partsOf computes a row's four rectangles, and painting, hit testing, tooltips, control rects and
 * the switch rect all take them from it, so what is drawn and what reacts to the pointer stay the
 * same. The accessibility queries report a removed row as having no switch, no toggle action and
 * no control. Every row has the same height, fixed in the constructor.
 */
#include "ui/dashboard/DomainRuleDelegate.h"

#include "ui/dashboard/DomainRuleRows.h"
#include "ui/toolkit/CheckBox.h"
#include "ui/toolkit/ElidedLine.h"
#include "ui/toolkit/Symbols.h"
#include "ui/toolkit/TextStyle.h"
#include "ui/toolkit/Tone.h"

#include <QAbstractItemView>
#include <QAccessibleActionInterface>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrelane {

namespace {

const DomainRow& rowAt(const QModelIndex& index) {
    return rowOrEmpty<DomainRow>(index);
}

// The width of `text` on one line, rounded up (it is shortened only where
// it is wider than its room); of a text longer than any line holds, more
// than any row has.
int widthOf(const QString& text, const QFont& font) {
    // A text longer than 1024 characters is not measured. It gets a quarter of the int maximum,
    // which is wider than any row, and partsOf can still add two such widths and a gap without
    // overflowing.
    constexpr qsizetype measured = 1024;
    return text.size() > measured
               ? std::numeric_limits<int>::max() / 4
               : static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

} // namespace

// The gap between parts is at least 6 pixels, even where the style's check box label spacing is
// smaller.
DomainRuleDelegate::DomainRuleDelegate(QWidget* list)
    : RowDelegate(rowSpacing, list), domainFont_(monospacedFont(textStyleFont(TextStyle::body))),
      noteFont_(textStyleFont(TextStyle::callout)), remove_(new QToolButton(list)),
      boxSize_(list->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, list)),
      gap_(
          std::max(6, list->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, list))) {
    // Drawn in each row as it is (a stamp), never shown itself.
    remove_->hide();
    // The stamp never takes focus; paintRow draws the focus ring of the remove control itself.
    remove_->setFocusPolicy(Qt::NoFocus);
    remove_->setIcon(symbolIcon("trash", Tone::red));
    remove_->setIconSize(QSize(15, 15));
    remove_->setAutoRaise(true);
    // Measured once, after the 15×15 icon is set, and used for every row's remove rect.
    removeSize_ = remove_->sizeHint();
    // The tallest of the box, a line of the rule's font and the remove button, plus
    // verticalPadding above and below; rowHeight returns this for every row.
    height_ = 2 * verticalPadding +
              std::max({boxSize_, QFontMetrics(domainFont_).height(), removeSize_.height()});
}

DomainRuleDelegate::Parts DomainRuleDelegate::partsOf(const DomainRow& row, const QRect& rect,
                                                      Qt::LayoutDirection direction) const {
    const QRect inner = rect.adjusted(0, verticalPadding, 0, -verticalPadding);
    // Centres a part of `size` vertically within the padded row, at the x given as `left`.
    const auto centred = [&](QSize size, int left) {
        return QRect(QPoint(left, inner.top() + (inner.height() - size.height()) / 2), size);
    };
    Parts parts;
    // Room for the focus ring around the switch.
    parts.box = centred(QSize(boxSize_, boxSize_), inner.left() + 3);
    // The remove button sits flush with the row's right edge.
    parts.remove = centred(removeSize_, inner.right() + 1 - removeSize_.width());

    // The rule on one line, the note after it; where both do not fit, the
    // rule keeps half the room at least, and each is shortened.
    const QFontMetrics domain(domainFont_);
    const QFontMetrics note(noteFont_);
    const int left = parts.box.right() + 1 + gap_;
    // The room for the rule and its note, from after the box to two gaps before the remove button;
    // it is 0 in a row too narrow for any text.
    const int available = std::max(0, parts.remove.left() - 2 * gap_ - left);
    const int textWidth = widthOf(row.text, domainFont_);
    int shownText = std::min(textWidth, available);
    int noteGap = 0;
    int shownNote = 0;
    if (!row.note.isEmpty()) {
        noteGap = 2 * gap_;
        shownNote = widthOf(row.note, noteFont_);
        // Example: available 300, gap_ 6 (noteGap 12), rule 250, note 100. That needs 362, so the
        // rule gets min(250, max(188, 150)) = 188 and the note gets 300 − 188 − 12 = 100. With a
        // 200-wide note the rule gets its floor of 150 and the note 138.
        if (textWidth + noteGap + shownNote > available) {
            shownText =
                std::min(textWidth, std::max(available - noteGap - shownNote, available / 2));
            shownNote = std::max(0, available - shownText - noteGap);
        }
    }
    // Both on the baseline of the rule.
    const int baseline = inner.top() + (inner.height() + domain.ascent() - domain.descent()) / 2;
    parts.text = QRect(left, baseline - domain.ascent(), shownText, domain.height());
    parts.note =
        QRect(parts.text.right() + 1 + noteGap, baseline - note.ascent(), shownNote, note.height());
    // Every part is computed left to right and then mirrored within the row for a right-to-left
    // layout.
    for (QRect* part : {&parts.box, &parts.text, &parts.note, &parts.remove}) {
        *part = QStyle::visualRect(direction, rect, *part);
    }
    return parts;
}

int DomainRuleDelegate::rowHeight(const QModelIndex&, int) const {
    // One line each, whatever the rule holds.
    return height_;
}

DomainRuleDelegate::Shown DomainRuleDelegate::shownTexts(const QModelIndex& index,
                                                         const QRect& row) const {
    const DomainRow& domain = rowAt(index);
    // Widths do not depend on direction (mirroring only moves the parts), so left to right is
    // enough to find the shortened texts.
    const Parts parts = partsOf(domain, row, Qt::LeftToRight);
    // The rule is shortened in the middle, which keeps both ends of a domain visible; the note is
    // shortened at its end.
    return {elidedLine(domain.text, QFontMetrics(domainFont_), parts.text.width(), Qt::ElideMiddle),
            domain.note.isEmpty() ? QString()
                                  : elidedLine(domain.note, QFontMetrics(noteFont_),
                                               parts.note.width(), Qt::ElideRight)};
}

void DomainRuleDelegate::paintRow(QPainter& painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index, const State& state) const {
    const DomainRow& row = rowAt(index);
    const Parts parts = partsOf(row, option.rect, option.direction);
    const QPalette& palette = option.palette;
    const bool enabled = !locked_;
    if (state.focused) {
        drawFocusRing(painter, QRectF(hitRect(option, index)).adjusted(0.5, 0.5, -0.5, -0.5), 5,
                      palette);
    }
    // A removed row shows its texts only: no indicator and, below, no remove button.
    if (!row.removed) {
        drawCheckIndicator(painter, parts.box, palette,
                           row.rule.isEnabled ? Qt::Checked : Qt::Unchecked, false, enabled);
    }
    const Shown shown = shownTexts(index, option.rect);
    // Each text at the row's leading edge, in its own direction (in a
    // right-to-left window "example.com." keeps its dot at its end).
    const int edge = (option.direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) |
                     Qt::AlignAbsolute | Qt::AlignTop | Qt::TextSingleLine;
    const auto drawText = [&](const QRect& rect, const QString& text) {
        painter.save();
        painter.setLayoutDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        painter.drawText(rect, edge, text);
        painter.restore();
    };
    painter.setFont(domainFont_);
    // The rule is grey when the row is removed or the list is locked.
    painter.setPen(toneColor(row.removed || !enabled ? Tone::secondary : Tone::primary, palette));
    drawText(parts.text, shown.text);
    if (!shown.note.isEmpty()) {
        painter.setFont(noteFont_);
        painter.setPen(toneColor(Tone::secondary, palette));
        drawText(parts.note, shown.note);
    }
    if (row.removed) {
        return;
    }
    // One button serves every row, so its enabled, pressed and hover states are set again for each
    // row before it is rendered.
    remove_->setEnabled(enabled);
    remove_->setDown(state.pressedControl == removeControl);
    remove_->setAttribute(Qt::WA_UnderMouse, enabled && state.hoveredControl == removeControl);
    remove_->resize(parts.remove.size());
    painter.save();
    painter.translate(parts.remove.topLeft());
    // Rendered at the origin after translating, which places the stamp at the row's remove rect.
    remove_->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.restore();
    if (state.focusedControl == removeControl) {
        drawFocusRing(painter, QRectF(parts.remove).adjusted(-1, -1, 1, 1), 5, palette);
    }
}

QStringList DomainRuleDelegate::rowTexts(const QModelIndex& index) const {
    const DomainRow& row = rowAt(index);
    if (row.note.isEmpty()) {
        return {row.text};
    }
    return {row.text, row.note};
}

QString DomainRuleDelegate::rowAction(const QModelIndex& index) const {
    return rowAt(index).removed ? QString() : QAccessibleActionInterface::toggleAction();
}

std::optional<bool> DomainRuleDelegate::rowChecked(const QModelIndex& index) const {
    const DomainRow& row = rowAt(index);
    return row.removed ? std::nullopt : std::optional<bool>(row.rule.isEnabled);
}

bool DomainRuleDelegate::rowEnabled(const QModelIndex& index) const {
    // A removed row counts as enabled even while locked; any other row is enabled only while
    // unlocked.
    return rowAt(index).removed || !locked_;
}

std::vector<RowControl> DomainRuleDelegate::rowControls(const QModelIndex& index) const {
    const DomainRow& row = rowAt(index);
    if (row.removed) {
        return {};
    }
    // The single control is the remove button, named by removeName and usable only while unlocked;
    // its index is removeControl.
    return {{row.removeName, false, !locked_}};
}

QRect DomainRuleDelegate::controlRect(const QStyleOptionViewItem& row, const QModelIndex& index,
                                      int control) const {
    // No rect for any other control or for a removed row, so hit tests on it miss.
    if (control != removeControl || rowAt(index).removed) {
        return {};
    }
    return partsOf(rowAt(index), row.rect, row.direction).remove;
}

QRect DomainRuleDelegate::hitRect(const QStyleOptionViewItem& row, const QModelIndex& index) const {
    // The switch's box, the rule and its note, as a check box's label is.
    const Parts parts = partsOf(rowAt(index), row.rect, row.direction);
    QRect hit = parts.box.united(parts.text);
    if (parts.note.width() > 0) {
        hit = hit.united(parts.note);
    }
    // The hit area spans the box, the rule and any shown note, 3 pixels wider on each side and the
    // row's height minus its padding, clipped to the row.
    return QRect(hit.left() - 3, row.rect.top() + verticalPadding, hit.width() + 6,
                 row.rect.height() - 2 * verticalPadding)
        .intersected(row.rect);
}

bool DomainRuleDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                   const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip || !index.isValid()) {
        return RowDelegate::helpEvent(event, view, option, index);
    }
    QStyleOptionViewItem row(option);
    // The same content rect as painting uses, so the pointer is tested against the parts as drawn.
    row.rect = contentRect(option.rect, index);
    const DomainRow& domain = rowAt(index);
    QString tip;
    // Over the remove button the tip is its name. Over the switch's area the tip shows the full
    // rule (and note) only when one of them is shortened on screen.
    if (controlRect(row, index, removeControl).contains(event->pos())) {
        tip = domain.removeName.toHtmlEscaped();
    } else if (hitRect(row, index).contains(event->pos())) {
        const Shown shown = shownTexts(index, row.rect);
        if (shown.text != domain.text || shown.note != domain.note) {
            tip = domain.text.toHtmlEscaped();
            if (!domain.note.isEmpty()) {
                tip += QStringLiteral("<br>") + domain.note.toHtmlEscaped();
            }
        }
    }
    // With no tip, any open tooltip is hidden and the event is ignored, but it still counts as
    // handled.
    if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(event->globalPos(), tip, view, row.rect);
    }
    return true;
}

QRect DomainRuleDelegate::switchRect(const QStyleOptionViewItem& row,
                                     const QModelIndex& index) const {
    // The indicator's box; DomainEditorView::switchRect maps it into the panel's coordinates.
    return partsOf(rowAt(index), row.rect, row.direction).box;
}

} // namespace kestrelane
