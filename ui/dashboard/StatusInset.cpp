#include "ui/dashboard/StatusInset.h"

#include "ui/toolkit/ActionButton.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/StatusDot.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrelane {

StatusInset::StatusInset(QWidget* parent)
    : QWidget(parent), circle_(new StatusDot(8, Tone::secondary, this)),
      caption_(new Label(QString(), TextStyle::caption)),
      error_(new Label(QString(), TextStyle::caption2, Tone::secondary)),
      reapply_(new ActionButton(QStringLiteral("Reapply protection"))) {
    error_->setWrapping(true);
    // A caption wider than the sidebar (a large font) wraps rather than
    // losing its end; the circle stays beside its first line.
    caption_->setWrapping(true);
    reapply_->setFont(textStyleFont(TextStyle::caption));
    reapply_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);

    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    auto* dot = new QVBoxLayout;
    dot->setContentsMargins(0, (caption_->fontMetrics().height() - circle_->height()) / 2, 0, 0);
    dot->addWidget(circle_);
    dot->addStretch(1);
    line->addLayout(dot);
    line->addWidget(caption_, 1);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(18, 10, 16, 16);
    stack->setSpacing(8);
    stack->addLayout(line);
    stack->addWidget(error_);
    stack->addWidget(reapply_, 0, Qt::AlignLeft);

    connect(reapply_, &QPushButton::clicked, this, &StatusInset::reapplyClicked);
    showLine(shown_);
}

Tone StatusInset::circle() const {
    switch (shown_.level) {
    case ProtectionLevel::waiting:
    case ProtectionLevel::needsAttention:
        return Tone::orange;
    case ProtectionLevel::active:
        return Tone::green;
    case ProtectionLevel::ready:
        break;
    }
    return Tone::secondary;
}

void StatusInset::showLine(const ProtectionStatusLine& line) {
    shown_ = line;
    circle_->setTone(circle());
    caption_->setText(line.caption);
    const std::optional<QString>& below = line.error ? line.error : line.note;
    error_->setText(below.value_or(QString()));
    error_->setVisible(below.has_value());
    reapply_->setVisible(line.error.has_value());
}

} // namespace kestrelane
