#include "ui/dashboard/StatusInset.h"

#include "ui/toolkit/ActionButton.h"
#include "ui/toolkit/FocusHandOver.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/StatusAnnouncer.h"
#include "ui/toolkit/StatusDot.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace kestrelane {

StatusInset::StatusInset(QWidget* parent)
    : QWidget(parent), circle_(new StatusDot(8, Tone::secondary, this)),
      caption_(new Label(QString(), TextStyle::caption)),
      error_(new Label(QString(), TextStyle::caption2, Tone::secondary)),
      reapply_(new ActionButton(QStringLiteral("Reapply protection"))),
      announcer_(new StatusAnnouncer(caption_)) {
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
    buttons_ = new QVBoxLayout;
    buttons_->setContentsMargins(0, 0, 0, 0);
    buttons_->setSpacing(6);
    stack->addLayout(buttons_);
    actions_ = std::make_unique<RowWidgets<StatusLineAction, ActionButton, ActionKey>>(
        buttons_, 0,
        RowWidgets<StatusLineAction, ActionButton, ActionKey>::Parts{
            .make = nullptr,
            .makeFor =
                // Made apart and then placed, as the status line's buttons
                // always were: the destructive red is resolved as before.
            [this](QWidget*, const StatusLineAction& row) {
                auto* button = new ActionButton(QString(), row.action == DataFileAction::startAfresh
                                                               ? ButtonRole::destructive
                                                               : ButtonRole::standard);
                button->setFont(textStyleFont(TextStyle::caption));
                button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
                connect(button, &QPushButton::clicked, this,
                        [this, action = row.action] { emit actionChosen(action); });
                return button;
            },
            .display = [](ActionButton& button,
                          const StatusLineAction& row) { button.setText(row.label); },
        });

    connect(reapply_, &QPushButton::clicked, this, &StatusInset::reapplyClicked);
    showLine(shown_);
}

StatusInset::~StatusInset() = default;

std::vector<QPushButton*> StatusInset::actionButtons() const {
    return {actions_->widgets().begin(), actions_->widgets().end()};
}

Tone StatusInset::circle() const {
    return statusTone(shown_.level);
}

Tone statusTone(ProtectionLevel level) {
    switch (level) {
    case ProtectionLevel::dataFileProblem:
        return Tone::red;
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
    // A button that goes while it has the keyboard focus (pressed, its work
    // done) hands it to the line that now says how things stand, not on
    // along the focus chain to whatever comes next (a day of the week, the
    // sidebar): a screen reader reads the new status from there.
    caption_->setText(line.caption);
    if (!line.error) {
        handOverFocus(reapply_, caption_);
    }
    // A button whose action goes hands the keyboard to the caption too, not
    // to the button that takes its place; one that stays keeps it.
    const std::vector<QPushButton*> buttons = actionButtons();
    for (std::size_t row = 0; row < buttons.size(); ++row) {
        const DataFileAction action = actions_->model().rowAt(static_cast<int>(row)).action;
        if (std::none_of(
                line.actions.begin(), line.actions.end(),
                [&](const StatusLineAction& offered) { return offered.action == action; })) {
            handOverFocus(buttons[row], caption_);
        }
    }
    if (actions_->setRows(line.actions)) {
        for (QPushButton* button : actionButtons()) {
            buttons_->setAlignment(button, Qt::AlignLeft);
        }
    }
    shown_ = line;
    circle_->setTone(circle());
    announcer_->follow(line.caption);
    const std::optional<QString>& below = line.error ? line.error : line.note;
    error_->setText(below.value_or(QString()));
    error_->setVisible(below.has_value());
    reapply_->setVisible(line.error.has_value());
}

} // namespace kestrelane
