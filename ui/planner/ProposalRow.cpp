#include "ProposalRow.h"

#include "AppModel.h"
#include "ProminentButton.h"
#include "toolkit/Label.h"
#include "toolkit/SymbolLabel.h"
#include "toolkit/Tone.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace kestrelane {

ProposalRow::ProposalRow(AppModel& model, QWidget* parent)
    : QFrame(parent), model_(model), reason_(new Label(QString(), TextStyle::body)),
      taskTitle_(new Label(QString(), TextStyle::caption)),
      change_(new Label(QString(), TextStyle::caption, Tone::secondary)),
      dismiss_(new QPushButton(QStringLiteral("Dismiss"))),
      approve_(new ProminentButton(QStringLiteral("Approve"))) {
    reason_->setWrapping(true);
    taskTitle_->setWrapping(true);
    change_->setWrapping(true);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(3);
    texts->addWidget(reason_);
    texts->addWidget(taskTitle_);
    texts->addWidget(change_);

    const int symbolSize = QFontMetrics(reason_->font()).ascent() + 2;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(10);
    row->addWidget(new SymbolImage("sparkles", symbolSize, Tone::accent), 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    row->addWidget(dismiss_, 0, Qt::AlignVCenter);
    row->addWidget(approve_, 0, Qt::AlignVCenter);

    connect(dismiss_, &QPushButton::clicked, this, [this] { model_.dismissProposal(proposal_); });
    connect(approve_, &QPushButton::clicked, this, [this] { model_.approveProposal(proposal_); });
}

void ProposalRow::setProposal(const PlanningProposal& proposal, const QString& taskTitle,
                              const QString& change) {
    proposal_ = proposal;
    reason_->setText(qtext(proposal.reason));
    taskTitle_->setText(taskTitle);
    change_->setText(change);
}

void ProposalRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(path, withOpacity(toneColor(Tone::primary, palette()), 0.035));
}

} // namespace kestrelane
