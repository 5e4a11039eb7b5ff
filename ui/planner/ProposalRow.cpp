/*
 * Implements a proposal row built from widgets: a tinted panel holding a symbol, three wrapping
 * labels stacked in a column, and Dismiss and Approve buttons. Each button's click is forwarded as
 * a signal of the row. setProposal stores the proposal and fills the labels. heightFor estimates
 * the row's height for given texts at a width without laying out, and keeps each text's one-line
 * width in texts.advances.
 */
#include "ProposalRow.h"

#include "toolkit/ActionButton.h"
#include "toolkit/ClampedLabel.h"
#include "toolkit/Label.h"
#include "toolkit/SymbolLabel.h"
#include "toolkit/Tone.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace kestrelane {

ProposalRow::ProposalRow(QWidget* parent)
    : TintedPanel(radius, fillOpacity, parent),
      reason_(new ClampedLabel(QString(), TextStyle::body, ClampedLabel::allLines)),
      taskTitle_(new ClampedLabel(QString(), TextStyle::caption, ClampedLabel::allLines)),
      change_(new ClampedLabel(QString(), TextStyle::caption, ClampedLabel::allLines)),
      dismiss_(new QPushButton(QStringLiteral("Dismiss"))),
      approve_(new ActionButton(QStringLiteral("Approve"), ButtonRole::prominent)) {
    change_->setTone(Tone::secondary);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(textSpacing);
    texts->addWidget(reason_);
    texts->addWidget(taskTitle_);
    texts->addWidget(change_);

    // Like the delegate, the symbol is the body font's ascent plus 2.
    const int symbolSize = QFontMetrics(reason_->font()).ascent() + 2;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(spacing);
    symbol_ = new SymbolImage("sparkles", symbolSize, Tone::accent);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    row->addWidget(dismiss_, 0, Qt::AlignVCenter);
    row->addWidget(approve_, 0, Qt::AlignVCenter);

    connect(dismiss_, &QPushButton::clicked, this, &ProposalRow::dismissClicked);
    connect(approve_, &QPushButton::clicked, this, &ProposalRow::approveClicked);
}

void ProposalRow::setProposal(const PlanningProposal& proposal, const QString& taskTitle,
                              const QString& change) {
    proposal_ = proposal;
    reason_->setText(qtext(proposal.reason));
    taskTitle_->setText(taskTitle);
    change_->setText(change);
}

int ProposalRow::heightFor(const Texts& texts, int width) const {
    const int textWidth =
        std::max(1, width - 2 * padding - symbol_->width() - dismiss_->sizeHint().width() -
                        approve_->sizeHint().width() - 3 * spacing);
    const std::array<std::pair<const ClampedLabel*, const QString*>, 3> parts{
        {{reason_, &texts.reason}, {taskTitle_, &texts.taskTitle}, {change_, &texts.change}}};
    int height = 2 * textSpacing;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto [label, text] = parts[i];
        int& advance = texts.advances[i];
        // −2 marks a text not yet measured. −1 marks one with a line break, which always goes
        // through full layout.
        if (advance == -2) {
            const bool breaks =
                text->contains(QLatin1Char('\n')) || text->contains(QLatin1Char('\r'));
            advance = breaks ? -1 : label->fontMetrics().horizontalAdvance(*text);
        }
        // A text whose one-line advance fits the width counts as one line. Otherwise ClampedLabel
        // lays it out to count its lines.
        const int lines = advance >= 0 && advance <= textWidth
                              ? 1
                              : ClampedLabel::laidOutLineCount(*text, label->font(), textWidth,
                                                               label->maximumLines());
        height += lines * label->fontMetrics().lineSpacing();
    }
    // The row's content height is the tallest of the texts, the symbol and either button.
    const int content = std::max(
        {height, symbol_->height(), dismiss_->sizeHint().height(), approve_->sizeHint().height()});
    return 2 * padding + content;
}

} // namespace kestrelane
