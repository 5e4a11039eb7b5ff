#include "WeekTaskCard.h"

#include "AppModel.h"
#include "PlannerFormat.h"
#include "PriorityBadge.h"
#include "RoundedFill.h"
#include "toolkit/ClampedLabel.h"
#include "toolkit/DragText.h"
#include "toolkit/FocusRing.h"
#include "toolkit/Label.h"
#include "toolkit/Symbols.h"
#include "toolkit/Tone.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QDrag>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

namespace kestrelane {

namespace {

const QString editAction = QStringLiteral("Edit");

// Offers the card's "Edit" action to assistive technology.
class WeekTaskCardAccessible final : public QAccessibleWidget {
public:
    explicit WeekTaskCardAccessible(QWidget* card)
        : QAccessibleWidget(card, QAccessible::Grouping) {}

    QStringList actionNames() const override {
        return QAccessibleWidget::actionNames() << editAction;
    }
    QString localizedActionName(const QString& name) const override {
        return name == editAction ? editAction : QAccessibleWidget::localizedActionName(name);
    }
    void doAction(const QString& name) override {
        if (name == editAction) {
            static_cast<WeekTaskCard*>(widget())->openEditor();
            return;
        }
        QAccessibleWidget::doAction(name);
    }
};

// The "Move" pull-down: its title and a chevron on a faint rounded fill,
// drawn here rather than by the style so that it reads as part of the card.
// A click, Space, Return or Down opens its menu below it; the menu is shown
// with popup(), never in an event loop of its own, so the page keeps running
// (and may go) while it is open. Its menu is made when first wanted: most
// cards are never moved this way.
class MoveButton final : public QToolButton {
    Q_OBJECT

public:
    explicit MoveButton(std::function<QMenu*(QWidget*)> makeMenu) : makeMenu_(std::move(makeMenu)) {
        setText(QStringLiteral("Move"));
        setFont(textStyleFont(TextStyle::caption));
        setToolButtonStyle(Qt::ToolButtonTextOnly);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        FocusRing::drawsOwnRing(this);
    }

    QMenu* ensureMenu() {
        if (!menu_) {
            // Owned by the button: assistive technology finds the open menu
            // under it.
            menu_ = makeMenu_(this);
            connect(menu_, &QMenu::aboutToHide, this, [this] { update(); });
            // An entry chosen through assistive technology is triggered
            // without the menu closing by itself.
            connect(menu_, &QMenu::triggered, menu_, &QMenu::hide);
        }
        return menu_;
    }
    QMenu* existingMenu() const { return menu_; }
    bool isMenuOpen() const { return menu_ && menu_->isVisible(); }

    void openMenu() {
        QMenu* menu = ensureMenu();
        if (menu->isVisible()) {
            return;
        }
        const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
        QPoint at = mapToGlobal(rightToLeft ? rect().bottomRight() : rect().bottomLeft());
        if (rightToLeft) {
            at.rx() -= menu->sizeHint().width() - 1;
        }
        menu->popup(at);
        update();
    }

    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {horizontalPadding + metrics.horizontalAdvance(text()) + gap + chevron() +
                    horizontalPadding,
                metrics.height() + 2 * verticalPadding};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor ink = palette().color(QPalette::WindowText);
        const double fill = isMenuOpen() ? 0.16 : underMouse() ? 0.11 : 0.07;
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        painter.fillPath(shape, withOpacity(ink, fill));
        if (hasFocus()) {
            painter.setPen(QPen(toneColor(Tone::accent, palette()), 1.5));
            painter.drawPath(shape);
        }
        painter.setPen(ink);
        painter.setFont(font());
        const QRect textArea = rect().adjusted(horizontalPadding, 0, 0, 0);
        painter.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft, text());
        const int size = chevron();
        const QRect arrow(width() - horizontalPadding - size, (height() - size) / 2, size, size);
        painter.drawPixmap(
            arrow, symbolPixmap("chevron.down", size, withOpacity(ink, 0.7), devicePixelRatioF()));
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            openMenu();
            event->accept();
            return;
        }
        QToolButton::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Down:
            openMenu();
            event->accept();
            return;
        default:
            QToolButton::keyPressEvent(event);
        }
    }
    void keyReleaseEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Space) {
            event->accept();
            return;
        }
        QToolButton::keyReleaseEvent(event);
    }

private:
    std::function<QMenu*(QWidget*)> makeMenu_;
    QMenu* menu_ = nullptr;
    static constexpr int horizontalPadding = 8;
    static constexpr int verticalPadding = 3;
    static constexpr int gap = 4;
    int chevron() const { return std::max(8, QFontMetrics(font()).ascent() - 2); }
};

// The "Move" control for assistive technology: a menu button whose press
// (or show-menu) action opens the menu, and whose open menu, with its
// entries, is its child.
class MoveButtonAccessible final : public QAccessibleWidget {
public:
    explicit MoveButtonAccessible(MoveButton* button)
        : QAccessibleWidget(button, QAccessible::ButtonMenu) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            return button()->text();
        }
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.hasPopup = true;
        state.expandable = true;
        state.expanded = button()->isMenuOpen();
        return state;
    }

    QStringList actionNames() const override {
        if (!widget()->isEnabled()) {
            return {};
        }
        return {showMenuAction(), pressAction()};
    }
    void doAction(const QString& name) override {
        if (widget()->isEnabled() && (name == showMenuAction() || name == pressAction())) {
            button()->openMenu();
        }
    }

    int childCount() const override { return button()->isMenuOpen() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && button()->isMenuOpen()
                   ? QAccessible::queryAccessibleInterface(button()->existingMenu())
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && button()->isMenuOpen() && child->object() == button()->existingMenu() ? 0
                                                                                              : -1;
    }

private:
    MoveButton* button() const { return static_cast<MoveButton*>(widget()); }
};

QAccessibleInterface* accessibleCard(const QString&, QObject* object) {
    if (auto* card = qobject_cast<WeekTaskCard*>(object)) {
        return new WeekTaskCardAccessible(card);
    }
    if (auto* button = qobject_cast<MoveButton*>(object)) {
        return new MoveButtonAccessible(button);
    }
    return nullptr;
}

} // namespace

WeekTaskCard::Metrics WeekTaskCard::Metrics::measure(AppModel& model) {
    WeekTaskCard probe(model, Metrics{});
    probe.ensurePolished();
    probe.minutes_->setText(estimateText(25));
    Metrics metrics;
    metrics.titleFont = probe.title_->font();
    metrics.titleLine = QFontMetrics(metrics.titleFont).lineSpacing();
    metrics.detailRow =
        std::max(probe.badge_->sizeHint().height(), probe.minutes_->sizeHint().height());
    metrics.moveButton = probe.moveButton_->sizeHint().height();
    return metrics;
}

int WeekTaskCard::Metrics::shapeHeight(int lines) const {
    return 2 * padding + lines * titleLine + spacing + detailRow + spacing + moveButton;
}

WeekTaskCard::WeekTaskCard(AppModel& model, const Metrics& metrics, QWidget* parent)
    : QFrame(parent), model_(model), metrics_(metrics),
      title_(new ClampedLabel(QString(), TextStyle::subheadline, titleLines)),
      detailRow_(new QWidget), badge_(new PriorityBadge(TaskPriority::normal)),
      minutes_(new Label(QString(), TextStyle::caption)),
      moveButton_(new MoveButton([this](QWidget* owner) { return makeMoveMenu(owner); })) {
    QAccessible::installFactory(accessibleCard);
    setFocusPolicy(Qt::TabFocus);
    FocusRing::drawsOwnRing(this);
    title_->setTextStyle(TextStyle::subheadline, QFont::DemiBold);

    auto* detail = new QHBoxLayout(detailRow_);
    detail->setContentsMargins(0, 0, 0, 0);
    detail->addWidget(badge_, 0, Qt::AlignVCenter);
    detail->addStretch(1);
    detail->addWidget(minutes_, 0, Qt::AlignVCenter);
    detailRow_->setFixedHeight(metrics_.detailRow);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(padding, padding, padding, padding + shadowRoom);
    stack->setSpacing(spacing);
    stack->addWidget(title_);
    stack->addWidget(detailRow_);
    stack->addWidget(moveButton_, 0, Qt::AlignLeft);
    stack->addStretch(1);
}

void WeekTaskCard::setTask(const FocusTask& task, int lines) {
    if (lines_ != 0 && lines == lines_ && task == task_) {
        return;
    }
    if (lines_ == 0 || task.title != task_.title) {
        const QString title = qtext(task.title);
        title_->setText(title);
        setAccessibleName(title);
    }
    if (lines != lines_) {
        title_->setFixedHeight(lines * metrics_.titleLine);
    }
    badge_->setPriority(task.priority);
    const QString minutes =
        task.estimatedMinutes ? estimateText(*task.estimatedMinutes) : QString();
    minutes_->setText(minutes);
    if (minutes_->isHidden() != minutes.isEmpty()) {
        minutes_->setVisible(!minutes.isEmpty());
    }
    task_ = task;
    lines_ = lines;
}

void WeekTaskCard::openEditor() {
    model_.setSelectedTask(task_);
}

bool WeekTaskCard::isBusy() const {
    return dragging_ || (moveMenu_ && moveMenu_->isVisible());
}

void WeekTaskCard::openMoveMenu() {
    static_cast<MoveButton*>(moveButton_)->openMenu();
}

QMenu* WeekTaskCard::makeMoveMenu(QWidget* owner) {
    moveMenu_ = new QMenu(owner);
    moveMenu_->setFont(textStyleFont(TextStyle::caption));
    connect(moveMenu_, &QMenu::aboutToShow, this, &WeekTaskCard::populateMoveMenu);
    return moveMenu_;
}

QMenu* WeekTaskCard::moveMenu() {
    return static_cast<MoveButton*>(moveButton_)->ensureMenu();
}

void WeekTaskCard::populateMoveMenu() {
    moveMenu();
    moveMenu_->clear();
    AppModel& model = model_;
    const FocusTask task = task_;
    for (const LocalDay& day : model.weekDays()) {
        QAction* entry = moveMenu_->addAction(mnemonicSafe(qtext(model.dayLabel(day))));
        connect(entry, &QAction::triggered, this,
                [&model, task, day] { model.moveTask(task, day); });
    }
    QAction* unscheduled = moveMenu_->addAction(QStringLiteral("Unscheduled"));
    connect(unscheduled, &QAction::triggered, this, [&model, task] { model.unscheduleTask(task); });
}

void WeekTaskCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF shape(0, 0, width(), height() - shadowRoom);
    // A soft shadow one point below: black at 4 %, blurred over about 2
    // points. Only its lower end shows below the card.
    const QRectF lowerEnd(shape.left(), shape.bottom() - 2 * radius, shape.width(), 2 * radius);
    fillRoundedRect(painter, lowerEnd.adjusted(-1, 1, 1, 2), radius + 1,
                    QColor::fromRgbF(0, 0, 0, 0.015f));
    fillRoundedRect(painter, lowerEnd.translated(0, 1), radius, QColor::fromRgbF(0, 0, 0, 0.025f));
    fillRoundedRect(painter, shape, radius, palette().color(QPalette::Base));
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(shape.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
        painter.setPen(QPen(toneColor(Tone::accent, palette()), 2));
        painter.drawPath(path);
    }
}

void WeekTaskCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QFrame::mousePressEvent(event);
        return;
    }
    pressed_ = true;
    pressPosition_ = event->position().toPoint();
    event->accept();
}

void WeekTaskCard::mouseMoveEvent(QMouseEvent* event) {
    if (pressed_ && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - pressPosition_).manhattanLength() >=
            QApplication::startDragDistance()) {
        pressed_ = false;
        startDrag();
        return;
    }
    QFrame::mouseMoveEvent(event);
}

void WeekTaskCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && pressed_) {
        pressed_ = false;
        if (rect().contains(event->position().toPoint())) {
            openEditor();
        }
        event->accept();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void WeekTaskCard::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        openEditor();
        event->accept();
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}

void WeekTaskCard::startDrag() {
    dragging_ = true;
    const QPointer<WeekTaskCard> self(this);
    auto* drag = new QDrag(this);
    drag->setMimeData(taskDragData(task_.id));
    drag->setPixmap(grab());
    drag->setHotSpot(pressPosition_);
    // The drop target starts the move; dropped elsewhere (a text field) the
    // id is copied as text and nothing else happens.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    if (!self) {
        return;
    }
    dragging_ = false;
    emit dragFinished();
}

} // namespace kestrelane

#include "WeekTaskCard.moc"
