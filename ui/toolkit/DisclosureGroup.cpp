/*
 * Shows a titled header button that opens and closes a content area below it. The accessibility
 * factory gives that header an interface whose expanded state is read from the group each time it
 * is asked. setExpanded() changes the chevron and the content's visibility through
 * applyExpanded(), then announces the state change and emits expandedChanged. The constructor
 * calls applyExpanded() directly, so the first state neither announces nor emits. The chevron is
 * redrawn when the layout direction changes.
 */
#include "ui/toolkit/DisclosureGroup.h"

#include "ui/toolkit/ButtonAccessible.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/Symbols.h"
#include "ui/toolkit/TextStyle.h"

#include <QEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrelane {

namespace {

// The header that shows or hides the content.
class DisclosureHeader final : public QToolButton {
    Q_OBJECT

public:
    explicit DisclosureHeader(DisclosureGroup* group) : QToolButton(group), group_(group) {}

    DisclosureGroup* group() const { return group_; }

private:
    DisclosureGroup* group_;
};

QAccessibleInterface* accessibleHeader(const QString&, QObject* object) {
    // A button named by its title that reads as expandable, and as expanded
    // while the content shows.
    if (auto* header = qobject_cast<DisclosureHeader*>(object)) {
        return new ButtonAccessible(header, [header](QAccessible::State& state) {
            state.expandable = true;
            state.expanded = header->group()->isExpanded();
        });
    }
    // Any other object gets nullptr, so other widgets keep their usual interfaces.
    return nullptr;
}

} // namespace

DisclosureGroup::DisclosureGroup(const QString& title, QWidget* parent)
    : QWidget(parent), header_(new DisclosureHeader(this)), content_(new QWidget(this)),
      contentLayout_(new QVBoxLayout(content_)) {
    // This runs on every construction, so the factory is in place before the header is first asked
    // for its interface.
    QAccessible::installFactory(accessibleHeader);
    header_->setAutoRaise(true);
    header_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header_->setIconSize(QSize(11, 11));
    header_->setFont(textStyleFont(TextStyle::headline));
    header_->setCursor(Qt::PointingHandCursor);
    contentLayout_->setContentsMargins(0, 8, 0, 0);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(header_, 0, Qt::AlignLeft);
    stack->addWidget(content_);
    setTitle(title);
    // This starts collapsed without an announcement or a signal.
    applyExpanded(false);
    connect(header_, &QToolButton::clicked, this, [this] { setExpanded(!expanded_); });
}

void DisclosureGroup::setTitle(const QString& title) {
    if (title == title_) {
        return;
    }
    title_ = title;
    // The button's text goes through mnemonicSafe, while the accessible name keeps the title
    // exactly as given.
    header_->setText(mnemonicSafe(title));
    header_->setAccessibleName(title);
}

void DisclosureGroup::setExpanded(bool expanded) {
    if (expanded == expanded_) {
        return;
    }
    applyExpanded(expanded);
    QAccessible::State changed;
    // This flag marks which state changed, not its new value; the value is read through the
    // header's state callback.
    changed.expanded = true;
    QAccessibleStateChangeEvent event(header_, changed);
    QAccessible::updateAccessibility(&event);
    emit expandedChanged(expanded);
}

void DisclosureGroup::applyExpanded(bool expanded) {
    expanded_ = expanded;
    applyChevron();
    content_->setVisible(expanded);
}

void DisclosureGroup::applyChevron() {
    if (expanded_) {
        header_->setIcon(symbolIcon("chevron.down", Tone::secondary));
    } else {
        header_->setIcon(
            symbolIcon(symbolForDirection("chevron.right", layoutDirection()), Tone::secondary));
    }
}

void DisclosureGroup::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) {
        applyChevron();
    }
}

} // namespace kestrelane

#include "DisclosureGroup.moc"
