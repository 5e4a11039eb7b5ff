/*
 * Shows a keyed model as a list that never scrolls itself: it is as tall as all its rows, measured
 * through the delegate for each width, and the scroll areas around it do the scrolling. The
 * keyboard focus sits on a row and then on one of the controls its delegate draws, held in part_,
 * where -1 is the row itself. Hover, a press and an open menu are held as Parts keyed by row key,
 * so they follow rows that move. Model signals clear the stored heights and drop a row's interface
 * and state before it goes. Focus announcements to assistive technology are queued until the end
 * of the event-loop turn and made only once for each place.
 */
#include "ui/toolkit/RowListView.h"

#include "ui/toolkit/EnclosingScrollAreas.h"
#include "ui/toolkit/FocusRing.h"
#include "ui/toolkit/KeyedRows.h"
#include "ui/toolkit/RowListAccessible.h"

#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cstring>
#include <vector>

namespace kestrelane {

namespace {

bool plainKey(const QKeyEvent* event) {
    // The keypad modifier is ignored, so Enter on the number pad counts as a plain key.
    return (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace

void* SelfAnnouncingListView::qt_metacast(const char* name) {
    // The class name QWidget::setFocus() asks about to leave a menu's
    // entries to tell of themselves.
    if (name && std::strcmp(name, "QMenuItem") == 0) {
        return this;
    }
    return QListView::qt_metacast(name);
}

RowListView::RowListView(QWidget* parent) : SelfAnnouncingListView(parent) {
    QAccessible::installFactory(rowListAccessible);
    // An interface made while the view was still being built (as a plain
    // list) would stand in for the one that lists every row.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(this);
        made && !isRowListAccessible(made)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
    setFrameShape(QFrame::NoFrame);
    // Both scroll bars stay off because the list is always as tall as its rows.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setUniformItemSizes(false);
    // All rows are laid out in one pass, so every row has its visual rectangle once a layout has
    // run.
    setLayoutMode(QListView::SinglePass);
    // The list does not lay itself out again on resize; resizeEvent() schedules that when the
    // width changes.
    setResizeMode(QListView::Fixed);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    // The page shows through between the rows.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Height for width lets a layout ask heightForWidth() how tall the list is at the width it
    // offers.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    FocusRing::drawsOwnRing(this);
    // The list takes no focus until rowsChanged() finds it has rows.
    setFocusPolicy(Qt::NoFocus);
    // Presses on controls never reach the base class, so only a click on the row itself arrives
    // here. pressRow() also checks that the row is enabled.
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (delegate_ && !delegate_->rowAction(index).isEmpty()) {
            pressRow(index);
        }
    });
}

RowListView::~RowListView() {
    // Row interfaces are deleted while the view still exists.
    forgetAllRows();
}

void RowListView::setRows(KeyedRows* rows, RowDelegate* delegate) {
    // The old rows' interfaces are forgotten while the old model can still give their keys.
    forgetAllRows();
    if (rows_) {
        // The old model's signals are cut, so it no longer drives this view.
        disconnect(rows_, nullptr, this, nullptr);
    }
    rows_ = rows;
    delegate_ = delegate;
    setItemDelegate(delegate);
    setModel(rows);
    connect(rows, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) { forgetRows(first, last); });
    connect(rows, &QAbstractItemModel::modelAboutToBeReset, this, &RowListView::forgetAllRows);
    for (const auto changed :
         {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
        connect(rows, changed, this, &RowListView::rowsChanged);
    }
    connect(rows, &QAbstractItemModel::dataChanged, this, &RowListView::rowsChanged);
    connect(rows, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last) {
                // Only the rows in the changed range are checked for switch changes.
                tellCheckedChanges(first.row(), last.row());
            });
    connect(rows, &QAbstractItemModel::layoutChanged, this, &RowListView::rowsChanged);
    connect(rows, &QAbstractItemModel::modelReset, this, &RowListView::rowsChanged);
    // The first call sets the focus policy and schedules the layout for the new rows.
    rowsChanged();
}

void RowListView::rowsChanged() {
    // A row changed may be taller or shorter now.
    heights_.clear();
    scheduleDelayedItemsLayout();
    updateGeometry();
    // A list without rows is no stop for the keyboard.
    setFocusPolicy(rows_ && rows_->rowCount() > 0 ? Qt::StrongFocus : Qt::NoFocus);
    const QModelIndex current = currentIndex();
    if (current.isValid()) {
        // The focused part is kept within the current row's controls: part 2 becomes 0 if the row
        // now has one control, and -1 if it has none.
        part_ = std::min(part_, controlCount(current) - 1);
    }
}

void RowListView::forgetRows(int first, int last) {
    for (int row = first; row <= last; ++row) {
        // keyAt() still works here because this runs before the rows are removed.
        const Uuid key = rows_->keyAt(row);
        if (const auto found = interfaces_.find(key); found != interfaces_.end()) {
            QAccessible::deleteAccessibleInterface(found->second);
            interfaces_.erase(found);
        }
        checked_.erase(key);
        // A press or hover on a removed row is dropped, so no later release or repaint looks for
        // its key.
        if (pressed_ && pressed_->key == key) {
            pressed_.reset();
        }
        if (hovered_ && hovered_->key == key) {
            hovered_.reset();
        }
    }
}

void RowListView::tellCheckedChanges(int first, int last) {
    // Only rows whose switch state has been recorded are checked, which are the rows that have an
    // interface.
    if (checked_.empty() || !delegate_) {
        return;
    }
    for (int row = std::max(first, 0); row <= last && row < rows_->rowCount(); ++row) {
        const auto told = checked_.find(rows_->keyAt(row));
        if (told == checked_.end()) {
            continue;
        }
        const std::optional<bool> checked = delegate_->rowChecked(rows_->index(row, 0));
        // The event sets only the checked flag, to say which state changed.
        if (checked && *checked != told->second) {
            told->second = *checked;
            QAccessible::State changed;
            changed.checked = true;
            QAccessibleStateChangeEvent event(rowInterface(row), changed);
            QAccessible::updateAccessibility(&event);
        }
    }
}

void RowListView::forgetAllRows() {
    for (const auto& [key, id] : interfaces_) {
        QAccessible::deleteAccessibleInterface(id);
    }
    interfaces_.clear();
    checked_.clear();
    pressed_.reset();
    hovered_.reset();
}

QAccessibleInterface* RowListView::rowInterface(int row) {
    if (!rows_ || row < 0 || row >= rows_->rowCount()) {
        return nullptr;
    }
    const Uuid key = rows_->keyAt(row);
    // The placeholder id 0 is replaced at once, so each key is registered exactly once until it is
    // forgotten.
    auto [found, added] = interfaces_.try_emplace(key, 0);
    if (added) {
        found->second = QAccessible::registerAccessibleInterface(new RowAccessible(this, key));
        if (delegate_) {
            // The switch state is recorded now, so tellCheckedChanges() has a value to compare
            // later changes with.
            if (const std::optional<bool> checked = delegate_->rowChecked(rows_->index(row, 0))) {
                checked_[key] = *checked;
            }
        }
    }
    return QAccessible::accessibleInterface(found->second);
}

int RowListView::heightForWidth(int width) const {
    // A layout also asks about widths no row is ever given (a page not laid
    // out yet, narrower than the list's minimum): measuring thousands of
    // rows at one of those would be wasted, as the next layout, at the real
    // width, replaces it. It gets the height last worked out.
    if (width < std::max(1, minimumWidth())) {
        return lastHeight_;
    }
    lastHeight_ = heights_.at(width, [this](int at) {
        // The sum runs in long long so that many tall rows cannot overflow before the result is
        // capped.
        long long height = 0;
        const int count = rows_ && delegate_ ? rows_->rowCount() : 0;
        for (int row = 0; row < count; ++row) {
            height += delegate_->rowHeight(rows_->index(row, 0), at);
        }
        if (count > 1) {
            // The gaps come between rows only: three rows 40 high with spacing 6 give 120 + 12 =
            // 132.
            height += static_cast<long long>(count - 1) * delegate_->spacing();
        }
        // Within what a widget may be (a list of hundreds of thousands of rows).
        return static_cast<int>(std::min<long long>(height, QWIDGETSIZE_MAX));
    });
    return lastHeight_;
}

QSize RowListView::sizeHint() const {
    // A list that has not been given a width yet is measured at 200.
    const int width = this->width() > 0 ? this->width() : 200;
    return {width, heightForWidth(width)};
}

QSize RowListView::minimumSizeHint() const {
    // No minimum, so a layout can shrink the list; its height comes from heightForWidth().
    return {0, 0};
}

QStyleOptionViewItem RowListView::rowOption(const QModelIndex& index) const {
    QStyleOptionViewItem option;
    // initViewItemOption() is not const, so it is reached through a const_cast.
    const_cast<RowListView*>(this)->initViewItemOption(&option);
    // The same content rectangle that paint() gives paintRow(), so control rectangles match where
    // the controls are drawn.
    option.rect = delegate_->contentRect(visualRect(index), index);
    return option;
}

int RowListView::controlCount(const QModelIndex& index) const {
    return index.isValid() && delegate_ ? static_cast<int>(delegate_->rowControls(index).size())
                                        : 0;
}

QRect RowListView::controlRect(const QModelIndex& index, int control) const {
    if (control < 0 || control >= controlCount(index)) {
        return {};
    }
    return delegate_->controlRect(rowOption(index), index, control);
}

// Gives the first control whose rectangle holds the point, or -1 when none does.
int RowListView::controlAt(const QModelIndex& index, const QPoint& point) const {
    const int count = controlCount(index);
    if (count == 0) {
        return -1;
    }
    const QStyleOptionViewItem option = rowOption(index);
    for (int control = 0; control < count; ++control) {
        if (delegate_->controlRect(option, index, control).contains(point)) {
            return control;
        }
    }
    return -1;
}

QModelIndex RowListView::indexAt(const QPoint& point) const {
    const QModelIndex index = QListView::indexAt(point);
    if (!index.isValid() || !delegate_) {
        return index;
    }
    // The gap between rows, and the margins of a row's shape, take nothing;
    // its controls take their own clicks.
    const bool hit =
        delegate_->hitRect(rowOption(index), index).contains(point) || controlAt(index, point) >= 0;
    // An invalid index for a point outside the hit area and the controls means clicks, hover and
    // drags there do nothing.
    return hit ? index : QModelIndex();
}

bool RowListView::isOnScreen(const QModelIndex& index) const {
    // True when any part of the row falls in the viewport's visible region.
    return isVisible() && viewport()->visibleRegion().intersects(visualRect(index));
}

RowDelegate::State RowListView::rowState(const QModelIndex& index) const {
    RowDelegate::State state;
    if (!index.isValid() || !rows_) {
        return state;
    }
    const Uuid key = rows_->keyAt(index.row());
    // The keyboard focus is drawn only after it has been moved with the keyboard.
    const bool keyboard = hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange);
    if (keyboard && index == currentIndex()) {
        // `focused` marks the row itself; a focused control is marked by its number instead.
        state.focused = part_ < 0;
        state.focusedControl = part_;
    }
    // A press is drawn only while the pointer is still over the part it started on; moving off it
    // shows the control unpressed.
    if (pressed_ && pressed_->key == key && hovered_ == pressed_) {
        state.pressedControl = pressed_->control;
    }
    if (hovered_ && hovered_->key == key) {
        state.hovered = true;
        state.hoveredControl = hovered_->control;
    }
    if (openMenu_ && openMenu_->part.key == key && openMenu_->menu &&
        openMenu_->menu->isVisible()) {
        // A control whose menu is open is drawn pressed for as long as the menu is visible.
        state.pressedControl = openMenu_->part.control;
    }
    return state;
}

void RowListView::updateRow(const std::optional<Part>& part) {
    if (!part || !rows_) {
        return;
    }
    if (const std::optional<int> row = rows_->rowOf(part->key)) {
        // The whole row is repainted, found by its key wherever it is now.
        viewport()->update(visualRect(rows_->index(*row, 0)));
    }
}

void RowListView::setHovered(std::optional<Part> hovered) {
    if (hovered == hovered_) {
        return;
    }
    // Both the row losing the hover and the row gaining it are repainted.
    updateRow(hovered_);
    hovered_ = hovered;
    updateRow(hovered_);
}

void RowListView::setPart(int part) {
    const QModelIndex current = currentIndex();
    // With 2 controls, the part is kept within -1 to 1.
    part = std::clamp(part, -1, controlCount(current) - 1);
    if (part == part_) {
        return;
    }
    part_ = part;
    viewport()->update(visualRect(current));
    announceFocus();
}

void RowListView::announceFocus() {
    // Once the changes of this event-loop turn are over: the rows a model
    // change passes the focus through, or the row a focus that goes on
    // elsewhere leaves, are not told.
    if (announcing_) {
        // A call is already queued for this turn, so another is not needed.
        return;
    }
    announcing_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            announcing_ = false;
            announceNow();
        },
        Qt::QueuedConnection);
}

void RowListView::announceNow() {
    const QModelIndex current = currentIndex();
    // Nothing is announced when assistive technology is not active.
    if (!hasFocus() || !current.isValid() || !rows_ || !QAccessible::isActive()) {
        return;
    }
    // Told once, not again for each way it came to be there.
    const Part now{rows_->keyAt(current.row()), part_};
    if (announced_ == now) {
        return;
    }
    announced_ = now;
    auto* row = static_cast<RowAccessible*>(rowInterface(current.row()));
    // The announcement names either the row's interface or the interface of its focused control.
    QAccessibleInterface* focused = part_ < 0 ? row : row->controlPart(part_);
    QAccessibleEvent event(focused, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

void RowListView::focusRow(int row, int part, Qt::FocusReason reason) {
    if (!rows_ || row < 0 || row >= rows_->rowCount()) {
        return;
    }
    const QModelIndex index = rows_->index(row, 0);
    // With the focus already here, setPart() repaints the row and announces the change.
    if (hasFocus()) {
        setCurrentIndex(index);
        setPart(part);
    } else {
        // The row and its part first: coming in, the list tells of them
        // and of no other.
        const QScopedValueRollback keeping(keepPart_, true);
        setCurrentIndex(index);
        part_ = std::clamp(part, -1, controlCount(index) - 1);
        setFocus(reason);
    }
    scrollTo(index);
    announceFocus();
}

void RowListView::pressRow(const QModelIndex& index) {
    // Only a row that has an action and is enabled is pressed.
    if (index.isValid() && delegate_ && !delegate_->rowAction(index).isEmpty() &&
        delegate_->rowEnabled(index)) {
        emit rowPressed(index);
    }
}

void RowListView::pressControl(const QModelIndex& index, int control) {
    if (control >= 0 && control < controlCount(index) &&
        delegate_->rowControls(index)[static_cast<std::size_t>(control)].enabled) {
        emit controlPressed(index, control);
    }
}

void RowListView::setOpenMenu(const QModelIndex& index, int control, QMenu* menu) {
    if (!index.isValid() || !rows_) {
        return;
    }
    const Part part{rows_->keyAt(index.row()), control};
    openMenu_ = OpenMenu{part, menu};
    // The previous menu's connection is cut, so only the latest menu repaints a row when it hides.
    disconnect(menuHidden_);
    // The row is repainted when the menu hides, so its control stops looking pressed.
    menuHidden_ = connect(menu, &QMenu::aboutToHide, this, [this, part] { updateRow(part); });
    updateRow(part);
}

QMenu* RowListView::openMenu(const Uuid& key, int control) const {
    if (openMenu_ && openMenu_->part == Part{key, control} && openMenu_->menu &&
        openMenu_->menu->isVisible()) {
        return openMenu_->menu;
    }
    return nullptr;
}

void RowListView::scrollTo(const QModelIndex& index, ScrollHint) {
    if (!index.isValid()) {
        return;
    }
    // The list never scrolls itself: the areas around it do, the nearest
    // first, each bringing the row into its view; an outer one brings in
    // the whole width of the area inside it (a Week column).
    const QRect row = visualRect(index);
    const std::vector<QScrollArea*> areas = enclosingScrollAreas(this);
    for (std::size_t i = 0; i < areas.size(); ++i) {
        QWidget* content = areas[i]->widget();
        // The row in the coordinates of the area's content widget.
        QRect wanted(viewport()->mapTo(content, row.topLeft()), row.size());
        if (i > 0) {
            const QWidget* inner = areas[i - 1];
            // An outer area is asked to show the whole width of the inner area, at the row's
            // height.
            wanted.setLeft(inner->mapTo(content, QPoint(0, 0)).x());
            wanted.setWidth(inner->width());
        }
        const QPoint centre = wanted.center();
        // Margins of half the size plus one around the centre bring in the whole rectangle: a row
        // 100 by 40 gives margins of 51 and 21.
        areas[i]->ensureVisible(centre.x(), centre.y(), wanted.width() / 2 + 1,
                                wanted.height() / 2 + 1);
    }
}

int RowListView::pageHeight() const {
    const std::vector<QScrollArea*> areas = enclosingScrollAreas(this);
    // A page is the height of the nearest scroll area's viewport, or the list's own height, and at
    // least 1.
    return std::max(1, areas.empty() ? height() : areas.front()->viewport()->height());
}

QModelIndex RowListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const QModelIndex current = currentIndex();
    // Every action other than paging, or paging with no current row, goes to QListView.
    if ((action != MovePageUp && action != MovePageDown) || !current.isValid()) {
        return QListView::moveCursor(action, modifiers);
    }
    // A page is the part of the page on screen, not the whole list.
    const QRect rect = visualRect(current);
    const int step = action == MovePageDown ? pageHeight() : -pageHeight();
    // The target is one page from the row's centre, kept inside the list: a centre at 500 with a
    // page of 300 aims at 800, or at the list's last pixel if it is shorter.
    const int y = std::clamp(rect.center().y() + step, 0, std::max(0, viewport()->height() - 1));
    // QListView's indexAt() is used, so a target in the gap between rows still finds a row.
    const QModelIndex target = QListView::indexAt(QPoint(rect.center().x(), y));
    if (target.isValid()) {
        return target;
    }
    // No row under the target means it fell past the end, so paging goes to the first or last row.
    return rows_->index(action == MovePageDown ? rows_->rowCount() - 1 : 0, 0);
}

void RowListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // Not QListView's: it tells assistive technology of the row at once,
    // whatever part has the focus; announceFocus() tells the part, once.
    QAbstractItemView::currentChanged(current, previous);
    viewport()->update(visualRect(previous));
    if (current.isValid()) {
        // The part is kept within the new row's controls, as in rowsChanged().
        part_ = std::min(part_, controlCount(current) - 1);
        viewport()->update(visualRect(current));
        announceFocus();
    }
}

void RowListView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    if (current.isValid() && plainKey(event)) {
        const int controls = controlCount(current);
        // part_ is always kept below the control count, so the lookup stays in range.
        const bool menuControl =
            part_ >= 0 &&
            delegate_->rowControls(current)[static_cast<std::size_t>(part_)].opensMenu;
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            // A held key presses only once; its repeats are still accepted, so QListView never
            // handles them.
            if (!event->isAutoRepeat()) {
                if (part_ < 0) {
                    pressRow(current);
                } else {
                    pressControl(current, part_);
                }
            }
            event->accept();
            return;
        case Qt::Key_Down:
            if (menuControl) {
                // Down on a control that opens a menu opens it, as on a pull-down button.
                pressControl(current, part_);
                event->accept();
                return;
            }
            break;
        case Qt::Key_Left:
        case Qt::Key_Right: {
            // Forward means Right in a left-to-right layout and Left in a right-to-left one.
            const bool forward =
                (event->key() == Qt::Key_Right) == (layoutDirection() == Qt::LeftToRight);
            // In a row with 2 controls, Right from the row goes to 0, then 1, and stays at 1.
            setPart(std::clamp(part_ + (forward ? 1 : -1), -1, controls - 1));
            event->accept();
            return;
        }
        default:
            break;
        }
    }
    QListView::keyPressEvent(event);
}

bool RowListView::focusNextPrevChild(bool next) {
    const QModelIndex current = currentIndex();
    if (hasFocus() && current.isValid()) {
        // Tab steps through the row's controls before leaving the list: with 2 controls it goes
        // -1, 0, 1 and then on to the next widget.
        if (next && part_ < controlCount(current) - 1) {
            setPart(part_ + 1);
            return true;
        }
        if (!next && part_ > -1) {
            setPart(part_ - 1);
            return true;
        }
    }
    return QListView::focusNextPrevChild(next);
}

void RowListView::focusInEvent(QFocusEvent* event) {
    QListView::focusInEvent(event);
    const QModelIndex current = currentIndex();
    // Coming in with Tab starts at the row; coming in with Backtab starts at its last control, or
    // at the row if it has none.
    if (!keepPart_ && event->reason() == Qt::TabFocusReason) {
        part_ = -1;
    } else if (!keepPart_ && event->reason() == Qt::BacktabFocusReason) {
        part_ = controlCount(current) - 1;
    }
    if (current.isValid()) {
        scrollTo(current);
        viewport()->update(visualRect(current));
        announceFocus();
    }
}

void RowListView::focusOutEvent(QFocusEvent* event) {
    QListView::focusOutEvent(event);
    viewport()->update(visualRect(currentIndex()));
    // Back from a menu that closed, the focus is where it was told to be;
    // back from anywhere else, it is told again.
    if (event->reason() != Qt::PopupFocusReason) {
        // Clearing the last announcement means the focus is announced again when it comes back.
        announced_.reset();
    }
}

void RowListView::mousePressEvent(QMouseEvent* event) {
    // A menu opened by the last press took its release.
    controlPress_ = false;
    const QPoint point = event->position().toPoint();
    pressPoint_ = point;
    const QModelIndex index = indexAt(point);
    if (event->button() == Qt::LeftButton && index.isValid()) {
        const int control = controlAt(index, point);
        if (control >= 0) {
            // The press, its moves and its release are the control's alone.
            controlPress_ = true;
            // The current row and part are set directly; the focus follows only if the list did
            // not already have it.
            setCurrentIndex(index);
            part_ = control;
            if (!hasFocus()) {
                setFocus(Qt::MouseFocusReason);
            }
            const Part part{rows_->keyAt(index.row()), control};
            hovered_ = part;
            // A menu control is pressed at once and pressed_ is not set, so its release presses
            // nothing more.
            if (delegate_->rowControls(index)[static_cast<std::size_t>(control)].opensMenu) {
                // A menu opens on the press, as a pull-down does.
                pressControl(index, control);
            } else {
                pressed_ = part;
            }
            updateRow(part);
            event->accept();
            return;
        }
        // A press elsewhere in the row puts the focus on the row itself.
        part_ = -1;
    }
    QListView::mousePressEvent(event);
}

void RowListView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    const QModelIndex index = indexAt(point);
    std::optional<Part> hovered;
    if (index.isValid() && rows_) {
        // Over a row but not over any control, the hovered part is -1.
        hovered = Part{rows_->keyAt(index.row()), controlAt(index, point)};
    }
    setHovered(hovered);
    // While a control is held, the base class sees no moves, so no selection or drag starts.
    if (controlPress_) {
        event->accept();
        return;
    }
    QListView::mouseMoveEvent(event);
}

void RowListView::mouseReleaseEvent(QMouseEvent* event) {
    if (!controlPress_) {
        QListView::mouseReleaseEvent(event);
        return;
    }
    // The control keeps the events until every button is up.
    if (event->buttons() == Qt::NoButton) {
        controlPress_ = false;
    }
    if (pressed_ && event->button() == Qt::LeftButton) {
        const Part pressed = *pressed_;
        pressed_.reset();
        updateRow(pressed);
        if (hovered_ == pressed) {
            // Released over the part it was pressed on, the control is pressed; released anywhere
            // else, the press is dropped. forgetRows() clears pressed_ when its row goes, so
            // rowOf() still finds the key here.
            pressControl(rows_->index(*rows_->rowOf(pressed.key), 0), pressed.control);
        }
    }
    event->accept();
}

void RowListView::wheelEvent(QWheelEvent* event) {
    // The page scrolls, not the list.
    event->ignore();
}

bool RowListView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Leave || event->type() == QEvent::DragLeave) {
        // A pointer that leaves the viewport, or a drag that leaves it, hovers over nothing.
        setHovered(std::nullopt);
    }
    return QListView::viewportEvent(event);
}

void RowListView::paintEvent(QPaintEvent* event) {
    // Rows laid out for the width they are drawn at.
    executeDelayedItemsLayout();
    QListView::paintEvent(event);
}

void RowListView::resizeEvent(QResizeEvent* event) {
    const int oldWidth = event->oldSize().width();
    QListView::resizeEvent(event);
    // Only a change of width can change the row heights.
    if (event->size().width() != oldWidth) {
        // Rows may wrap otherwise at the new width.
        scheduleDelayedItemsLayout();
    }
}

void RowListView::changeEvent(QEvent* event) {
    QListView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // A new font or style can change every row's height.
        rowsChanged();
        scheduleDelayedItemsLayout();
    }
}

void RowListView::updateGeometries() {
    QListView::updateGeometries();
    // Nothing to scroll: the list is as tall as its rows.
    verticalScrollBar()->setRange(0, 0);
    horizontalScrollBar()->setRange(0, 0);
}

void RowListView::startDrag(Qt::DropActions) {
    const QModelIndex index = currentIndex();
    if (!index.isValid() || !rows_) {
        return;
    }
    // A model that gives no data for the row means no drag starts.
    QMimeData* payload = rows_->mimeData({index});
    if (!payload) {
        return;
    }
    // The row as it is drawn, under the pointer where it was pressed.
    QStyleOptionViewItem option = rowOption(index);
    const QPoint origin = option.rect.topLeft();
    const qreal ratio = devicePixelRatioF();
    // The picture is made at the screen's device pixel ratio so it stays sharp.
    QPixmap picture(option.rect.size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        // The row is drawn at the picture's origin, in a plain state without focus, hover or
        // press.
        option.rect.moveTopLeft(QPoint(0, 0));
        delegate_->paintRow(painter, option, index, RowDelegate::State{});
    }
    auto* drag = new QDrag(this);
    drag->setMimeData(payload);
    drag->setPixmap(picture);
    // The hot spot is the press point relative to the row: a press at (30, 120) on a row at (0,
    // 100) gives (30, 20).
    drag->setHotSpot(pressPoint_ - origin);
    // exec() blocks until the drop, and the view may be deleted in that time, so it is checked
    // through a QPointer afterwards.
    const QPointer<RowListView> self(this);
    // The drop target starts what the drop asks; dropped elsewhere (a text
    // field) the payload is copied and nothing else happens.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    if (self) {
        // The drag took the pointer's leave and release, so the hover is cleared here.
        setHovered(std::nullopt);
    }
}

} // namespace kestrelane
