/*
 * Builds and drives one task card of the Week page: a frame stacking a clamped title, a row with
 * the priority badge and estimate, and a move button whose menu is made on demand and refilled
 * each time it opens. The card keeps its own copy of the task, replaced by setTask. A click,
 * Enter, Space, the accessibility action, a menu entry or a drag becomes a call on the shared
 * WeekRequests callbacks. Mouse press, move and release work as a small state machine: a press
 * arms the card, a long enough move starts a drag, and a release without a drag opens the editor.
 */
#include "WeekTaskCard.h"

#include "MoveButton.h"
#include "PlannerFormat.h"
#include "PriorityBadge.h"
#include "RoundedFill.h"
#include "WeekRequests.h"
#include "model/FocusTask.h"
#include "toolkit/ClampedLabel.h"
#include "toolkit/DragText.h"
#include "toolkit/FocusRing.h"
#include "toolkit/Label.h"
#include "toolkit/TextStyle.h"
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
#include <QVBoxLayout>

namespace kestrelane {

namespace {

// The same string serves as the action's identifier and as its localized name.
const QString editAction = QStringLiteral("Edit");

// Offers the card's "Edit" action to assistive technology.
class WeekTaskCardAccessible final : public QAccessibleWidget {
public:
    explicit WeekTaskCardAccessible(QWidget* card)
        : QAccessibleWidget(card, QAccessible::Grouping) {}

    // The edit action is appended, so the actions the base interface offers stay available.
    QStringList actionNames() const override {
        return QAccessibleWidget::actionNames() << editAction;
    }
    QString localizedActionName(const QString& name) const override {
        return name == editAction ? editAction : QAccessibleWidget::localizedActionName(name);
    }
    // The static_cast on widget() holds because accessibleCard creates this interface only for
    // WeekTaskCard objects.
    void doAction(const QString& name) override {
        if (name == editAction) {
            static_cast<WeekTaskCard*>(widget())->openEditor();
            return;
        }
        QAccessibleWidget::doAction(name);
    }
};

// Answers only for cards; returning null for any other object lets Qt use its other factories or
// the default interface.
QAccessibleInterface* accessibleCard(const QString&, QObject* object) {
    if (auto* card = qobject_cast<WeekTaskCard*>(object)) {
        return new WeekTaskCardAccessible(card);
    }
    return nullptr;
}

} // namespace

// The probe gets empty requests and zero metrics, and only its fonts and size hints are read.
// ensurePolished applies style and fonts before measuring. A sample 25-minute estimate gives the
// minutes label real text to size.
WeekTaskCard::Metrics WeekTaskCard::Metrics::measure() {
    WeekTaskCard probe(std::make_shared<const WeekRequests>(), Metrics{});
    probe.ensurePolished();
    probe.minutes_->setText(estimateText(25));
    Metrics metrics;
    metrics.titleFont = probe.title_->font();
    // lineSpacing includes the leading between stacked lines, and setTask multiplies it by the
    // line count.
    metrics.titleLine = QFontMetrics(metrics.titleFont).lineSpacing();
    // The badge and the estimate share one row, so the taller of the two sets the row's height.
    metrics.detailRow =
        std::max(probe.badge_->sizeHint().height(), probe.minutes_->sizeHint().height());
    metrics.moveButton = probe.moveButton_->sizeHint().height();
    return metrics;
}

// Mirrors the constructor's stack without shadowRoom. For example, titleLine 17, detailRow 20 and
// moveButton 24 with two lines give 20 + 34 + 7 + 20 + 7 + 24 = 112.
int WeekTaskCard::Metrics::shapeHeight(int lines) const {
    return 2 * padding + lines * titleLine + spacing + detailRow + spacing + moveButton;
}

WeekTaskCard::WeekTaskCard(std::shared_ptr<const WeekRequests> requests, const Metrics& metrics,
                           QWidget* parent)
    : QFrame(parent), requests_(std::move(requests)), metrics_(metrics),
      task_(std::make_unique<FocusTask>()),
      title_(new ClampedLabel(QString(), TextStyle::subheadline, titleLines)),
      detailRow_(new QWidget), badge_(new PriorityBadge(TaskPriority::normal)),
      minutes_(new Label(QString(), TextStyle::caption)),
      moveButton_(new MoveButton([this](QWidget* owner) { return makeMoveMenu(owner); })) {
    QAccessible::installFactory(accessibleCard);
    // Tab focus only: a mouse press arms a click or a drag and does not move the focus.
    setFocusPolicy(Qt::TabFocus);
    // paintEvent draws the focus outline itself when the card has focus.
    FocusRing::drawsOwnRing(this);
    title_->setTextStyle(TextStyle::subheadline, QFont::DemiBold);

    auto* detail = new QHBoxLayout(detailRow_);
    detail->setContentsMargins(0, 0, 0, 0);
    detail->addWidget(badge_, 0, Qt::AlignVCenter);
    detail->addStretch(1);
    detail->addWidget(minutes_, 0, Qt::AlignVCenter);
    // The detail row is fixed to the measured height so that a card's shape matches
    // Metrics::shapeHeight.
    detailRow_->setFixedHeight(metrics_.detailRow);

    auto* stack = new QVBoxLayout(this);
    // The extra bottom margin keeps the strip under the rounded shape free for the shadow.
    stack->setContentsMargins(padding, padding, padding, padding + shadowRoom);
    stack->setSpacing(spacing);
    stack->addWidget(title_);
    stack->addWidget(detailRow_);
    stack->addWidget(moveButton_, 0, Qt::AlignLeft);
    stack->addStretch(1);
}

WeekTaskCard::~WeekTaskCard() = default;

// lines_ == 0 marks a card that has never shown a task, so the first call always sets the title
// and its height.
void WeekTaskCard::setTask(const FocusTask& task, int lines) {
    // This early return relies on FocusTask equality and skips all work for an identical task at
    // the same line count.
    if (lines_ != 0 && lines == lines_ && task == *task_) {
        return;
    }
    // The accessible name follows the title, so assistive technology announces the card by its
    // task.
    if (lines_ == 0 || task.title != task_->title) {
        const QString title = qtext(task.title);
        title_->setText(title);
        setAccessibleName(title);
    }
    if (lines != lines_) {
        // The title's height is whole lines: two lines at a spacing of 17 give 34.
        title_->setFixedHeight(lines * metrics_.titleLine);
    }
    badge_->setPriority(task.priority);
    // A task without an estimate gets empty text, and the label is hidden; the stretch keeps the
    // badge on the left.
    const QString minutes =
        task.estimatedMinutes ? estimateText(*task.estimatedMinutes) : QString();
    minutes_->setText(minutes);
    // Visibility changes only when the hidden state disagrees with whether there is text.
    if (minutes_->isHidden() != minutes.isEmpty()) {
        minutes_->setVisible(!minutes.isEmpty());
    }
    *task_ = task;
    lines_ = lines;
}

void WeekTaskCard::openEditor() {
    // The callback is optional; with none set, as on the measuring probe, the request is dropped.
    if (requests_->openEditor) {
        requests_->openEditor(*task_);
    }
}

bool WeekTaskCard::isBusy() const {
    // moveMenu_ stays null until the menu is first made, and then the open menu alone keeps the
    // card busy.
    return dragging_ || (moveMenu_ && moveMenu_->isVisible());
}

void WeekTaskCard::openMoveMenu() {
    // The cast relies on the constructor having created moveButton_ as a MoveButton.
    static_cast<MoveButton*>(moveButton_)->openMenu();
}

// The button calls this when it needs its menu. The menu is parented to owner and stored in
// moveMenu_ so populateMoveMenu and isBusy can reach it. aboutToShow refills it on every opening.
QMenu* WeekTaskCard::makeMoveMenu(QWidget* owner) {
    moveMenu_ = new QMenu(owner);
    moveMenu_->setFont(textStyleFont(TextStyle::caption));
    connect(moveMenu_, &QMenu::aboutToShow, this, &WeekTaskCard::populateMoveMenu);
    return moveMenu_;
}

QMenu* WeekTaskCard::moveMenu() {
    return static_cast<MoveButton*>(moveButton_)->ensureMenu();
}

// The moveMenu() call makes sure moveMenu_ exists when this is called directly rather than from
// aboutToShow. Clearing first means destinations from an earlier week never stay in the menu.
void WeekTaskCard::populateMoveMenu() {
    moveMenu();
    moveMenu_->clear();
    if (!requests_->destinations) {
        return;
    }
    // Each entry moves the task as the card showed it when the menu opened.
    const std::shared_ptr<const WeekRequests> requests = requests_;
    const auto task = std::make_shared<const FocusTask>(*task_);
    // One entry for each destination the page reports, then the fixed "Unscheduled" entry last.
    for (const MoveDestination& destination : requests->destinations()) {
        QAction* entry = moveMenu_->addAction(mnemonicSafe(destination.label));
        connect(entry, &QAction::triggered, this,
                [requests, task, day = destination.day] { requests->move(*task, day); });
    }
    QAction* unscheduled = moveMenu_->addAction(QStringLiteral("Unscheduled"));
    connect(unscheduled, &QAction::triggered, this,
            [requests, task] { requests->unschedule(*task); });
}

void WeekTaskCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // With radius 11 the lowerEnd band covers the shape's last 22 points. Only the parts of the
    // shadow fills shifted below the shape stay visible once the body is painted.
    const QRectF shape(0, 0, width(), height() - shadowRoom);
    // A soft shadow one point below: black at 4 %, blurred over about 2
    // points. Only its lower end shows below the card.
    const QRectF lowerEnd(shape.left(), shape.bottom() - 2 * radius, shape.width(), 2 * radius);
    fillRoundedRect(painter, lowerEnd.adjusted(-1, 1, 1, 2), radius + 1,
                    QColor::fromRgbF(0, 0, 0, 0.015f));
    fillRoundedRect(painter, lowerEnd.translated(0, 1), radius, QColor::fromRgbF(0, 0, 0, 0.025f));
    // The body is painted last and covers both shadow fills except where they reach below the
    // shape.
    fillRoundedRect(painter, shape, radius, palette().color(QPalette::Base));
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // Inset by 1 with the radius cut by 1, so the 2-point pen runs just inside the shape's
        // edge.
        path.addRoundedRect(shape.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
        painter.setPen(QPen(toneColor(Tone::accent, palette()), 2));
        painter.drawPath(path);
    }
}

// Only the left button arms the card. The press point is both the origin of the drag threshold and
// the drag pixmap's hot spot.
void WeekTaskCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QFrame::mousePressEvent(event);
        return;
    }
    pressed_ = true;
    pressPosition_ = event->position().toPoint();
    event->accept();
}

// The Manhattan distance from the press point must reach the platform's drag distance. Clearing
// pressed_ first stops the later release from also opening the editor.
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

// A release is a click only while the card is still armed, that is without a drag, and only over
// the card; releasing outside ends the press without opening anything.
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

// Return, Enter and Space open the editor; any other key, Tab included, goes to QFrame.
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

// exec runs a nested event loop until the drag ends, and the card may be deleted meanwhile. The
// QPointer detects that so no member is touched afterwards. dragging_ spans exactly this loop for
// isBusy.
void WeekTaskCard::startDrag() {
    dragging_ = true;
    const QPointer<WeekTaskCard> self(this);
    auto* drag = new QDrag(this);
    drag->setMimeData(taskDragData(task_->id));
    // The drag shows a snapshot of the card, held at the point where it was pressed.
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
