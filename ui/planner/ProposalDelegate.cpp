/*
 * Implements painting proposal rows in a list without a widget per row. partsOf lays out the
 * symbol, the texts and the two buttons left to right, then mirrors them for the row's direction.
 * rowHeight measures with textsHeight, which caches by proposal id. paintRow draws the panel, the
 * focus ring, the symbol, the three texts and images of two hidden buttons. controlRect returns
 * the same button rectangles paintRow uses, so the areas RowDelegate hit-tests match what is
 * drawn.
 */
#include "ui/planner/ProposalDelegate.h"

#include "ui/planner/PendingProposals.h"
#include "ui/planner/RoundedFill.h"
#include "ui/toolkit/ActionButton.h"
#include "ui/toolkit/ClampedLabel.h"
#include "ui/toolkit/ClampedText.h"
#include "ui/toolkit/Symbols.h"
#include "ui/toolkit/TextStyle.h"
#include "ui/toolkit/Tone.h"

#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <algorithm>

namespace kestrelane {

namespace {

const PendingProposal& proposalAt(const QModelIndex& index) {
    return rowOrEmpty<PendingProposal>(index);
}

// The buttons are never shown or focused. They exist only to be rendered into rows.
QAbstractButton* stamp(QAbstractButton* button) {
    button->hide();
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Draws `button` in `rect`, held down or under the pointer as the row's
// state says.
void drawButton(QPainter& painter, QAbstractButton* button, const QRect& rect, bool pressed,
                bool hovered) {
    // One button serves every row, so its down and hover state are set before each render.
    // Otherwise a row would show the state of the row drawn before it.
    button->setDown(pressed);
    button->setAttribute(Qt::WA_UnderMouse, hovered);
    if (button->size() != rect.size()) {
        button->resize(rect.size());
    }
    painter.save();
    // render draws at the origin of the translated painter, which is the button's rectangle.
    painter.translate(rect.topLeft());
    button->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.restore();
}

} // namespace

// The button sizes are taken once here from their size hints. symbolSize_ is the body ascent plus
// 2.
ProposalDelegate::ProposalDelegate(QWidget* list)
    : RowDelegate(rowSpacing, list), reasonFont_(textStyleFont(TextStyle::body)),
      captionFont_(textStyleFont(TextStyle::caption)),
      reasonLine_(QFontMetrics(reasonFont_).lineSpacing()),
      captionLine_(QFontMetrics(captionFont_).lineSpacing()),
      symbolSize_(QFontMetrics(reasonFont_).ascent() + 2),
      dismiss_(stamp(new ActionButton(QStringLiteral("Dismiss"), ButtonRole::standard, list))),
      approve_(stamp(new ActionButton(QStringLiteral("Approve"), ButtonRole::prominent, list))),
      dismissSize_(dismiss_->sizeHint()), approveSize_(approve_->sizeHint()),
      reasonWidths_(reasonFont_), captionWidths_(captionFont_) {}

// Example: a row 600 wide at x 0 gives an inner area from 12 to 587. An approve button 80 wide
// starts at 508, a dismiss button 70 wide at 428, and a symbol 16 wide ends at 27. The texts then
// start at 38 and are 380 wide. visualRect then mirrors each part around the row.
ProposalDelegate::Parts ProposalDelegate::partsOf(const QRect& row,
                                                  Qt::LayoutDirection direction) const {
    const QRect inner = row.adjusted(padding, padding, -padding, -padding);
    const auto centred = [&](QSize size, int left) {
        return QRect(QPoint(left, inner.top() + (inner.height() - size.height()) / 2), size);
    };
    Parts parts;
    parts.symbol = centred(QSize(symbolSize_, symbolSize_), inner.left());
    parts.approve = centred(approveSize_, inner.right() + 1 - approveSize_.width());
    parts.dismiss = centred(dismissSize_, parts.approve.left() - spacing - dismissSize_.width());
    const int textsLeft = parts.symbol.right() + 1 + spacing;
    // Holds the width at 1 or more on rows too narrow for the buttons.
    parts.texts = QRect(textsLeft, inner.top(),
                        std::max(1, parts.dismiss.left() - spacing - textsLeft), inner.height());
    for (QRect* part : {&parts.symbol, &parts.texts, &parts.dismiss, &parts.approve}) {
        *part = QStyle::visualRect(direction, row, *part);
    }
    return parts;
}

int ProposalDelegate::textsHeight(const PendingProposal& row, int width) const {
    // The entry is created on the first lookup of an id. If any of the three texts change, it is
    // rebuilt, and that also drops the heights it stored.
    Measured& known = measured_[row.proposal.id];
    const std::array<QString, 3> texts{row.reason, row.taskTitle, row.change};
    if (!known.known || known.texts != texts) {
        known = Measured{texts, true};
        known.oneLine = {reasonWidths_.oneLine(row.reason), captionWidths_.oneLine(row.taskTitle),
                         captionWidths_.oneLine(row.change)};
    }
    // known.heights keeps heights by width, and the lambda computes the height for a width it has
    // not stored.
    return known.heights.at(width, [&](int at) {
        const auto lines = [&](const TextWidths& widths, std::size_t text) {
            return widths.lineCount(texts[text], known.oneLine[text], at, ClampedLabel::allLines);
        };
        // 2 * textSpacing counts the two gaps between three texts. Example: a reason of 2 lines at
        // 17, with title and change of 1 line each at 15, gives 6 + 34 + 30 = 70.
        return 2 * textSpacing + lines(reasonWidths_, 0) * reasonLine_ +
               (lines(captionWidths_, 1) + lines(captionWidths_, 2)) * captionLine_;
    });
}

int ProposalDelegate::rowHeight(const QModelIndex& index, int width) const {
    // Only widths matter here, so the row is laid out at height 0 and left to right. Mirroring
    // moves the parts but does not change their widths.
    const Parts parts = partsOf(QRect(0, 0, width, 0), Qt::LeftToRight);
    // The content height is the tallest of the text block, the symbol and either button.
    const int content = std::max({textsHeight(proposalAt(index), parts.texts.width()), symbolSize_,
                                  dismiss_->sizeHint().height(), approve_->sizeHint().height()});
    return 2 * padding + content;
}

void ProposalDelegate::paintRow(QPainter& painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index, const State& state) const {
    const PendingProposal& row = proposalAt(index);
    const QPalette& palette = option.palette;
    fillRoundedRect(painter, option.rect, radius,
                    withOpacity(toneColor(Tone::primary, palette), fillOpacity));
    if (state.focused) {
        drawFocusRing(painter, QRectF(option.rect).adjusted(1, 1, -1, -1), radius - 1, palette);
    }
    const Parts parts = partsOf(option.rect, option.direction);
    // Pixmaps are drawn at the ratio of the painter's device, or at 1 with no device.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    painter.drawPixmap(parts.symbol, symbolPixmap("sparkles", symbolSize_,
                                                  toneColor(Tone::accent, palette), ratio));

    // The three texts, one under the other, centred on the row.
    const int height = textsHeight(row, parts.texts.width());
    // Example: a texts area 90 high and a block 70 high start the block 10 below its top.
    int top = parts.texts.top() + (parts.texts.height() - height) / 2;
    const struct {
        const QString& text;
        const QFont& font;
        int line;
        Tone tone;
        bool title;
    } texts[] = {{row.reason, reasonFont_, reasonLine_, Tone::primary, false},
                 {row.taskTitle, captionFont_, captionLine_, Tone::primary, true},
                 {row.change, captionFont_, captionLine_, Tone::secondary, false}};
    for (const auto& text : texts) {
        const ClampedText laidOut(text.text, text.font, parts.texts.width(),
                                  ClampedLabel::allLines);
        const int textHeight = laidOut.lineCount() * text.line;
        painter.setPen(toneColor(text.tone, palette));
        laidOut.draw(painter, QRect(parts.texts.left(), top, parts.texts.width(), textHeight),
                     text.title ? laidOut.titleEdge(option.direction) : option.direction);
        // Moves down by each text's height plus textSpacing, the same sum textsHeight adds up.
        top += textHeight + textSpacing;
    }

    const struct {
        QAbstractButton* button;
        const QRect& rect;
        int control;
    } buttons[] = {{dismiss_, parts.dismiss, dismissControl},
                   {approve_, parts.approve, approveControl}};
    // Each button's pressed, hovered and focused state comes from comparing the row State with its
    // control number.
    for (const auto& button : buttons) {
        drawButton(painter, button.button, button.rect, state.pressedControl == button.control,
                   state.hoveredControl == button.control);
        if (state.focusedControl == button.control) {
            // The focus ring sits 2 outside the button.
            drawFocusRing(painter, QRectF(button.rect).adjusted(-2, -2, 2, 2), 5, palette);
        }
    }
}

QStringList ProposalDelegate::rowTexts(const QModelIndex& index) const {
    const PendingProposal& row = proposalAt(index);
    // The same order as the texts are painted.
    return {row.reason, row.taskTitle, row.change};
}

std::vector<RowControl> ProposalDelegate::rowControls(const QModelIndex& index) const {
    const PendingProposal& row = proposalAt(index);
    return {{row.dismissName(), false}, {row.approveName(), false}};
}

// Any control other than these two gives an empty rectangle.
QRect ProposalDelegate::controlRect(const QStyleOptionViewItem& row, const QModelIndex&,
                                    int control) const {
    const Parts parts = partsOf(row.rect, row.direction);
    switch (control) {
    case dismissControl:
        return parts.dismiss;
    case approveControl:
        return parts.approve;
    default:
        return {};
    }
}

} // namespace kestrelane
