/*
 * Builds the accessibility tree of a RowListView on three levels: the list, one interface per
 * model row, and each row's texts and controls as its children. Rows and parts hold a row key, not
 * an index, and look up the current index on each call, so they follow a row that moves and report
 * themselves invalid once it is gone. The view keeps one registered RowAccessible per key through
 * rowInterface(). Each row registers its parts by number the first time they are asked for and
 * deletes them when it is destroyed. Names, rectangles, states and menus are read from the
 * delegate and the view on every call, never stored.
 */
#include "ui/toolkit/RowListAccessible.h"

#include "ui/toolkit/KeyedRows.h"
#include "ui/toolkit/RowListView.h"

#include <QAccessibleWidget>
#include <QMenu>
#include <QWindow>
#include <functional>

namespace kestrelane {

namespace {

// Accessibility rectangles are in screen coordinates, so the corner is mapped from the viewport
// and the size is kept as it is.
QRect onScreen(const RowListView& view, const QRect& inViewport) {
    return {view.viewport()->mapToGlobal(inViewport.topLeft()), inViewport.size()};
}

// The list: its children are the rows of its model.
class RowListInterface final : public QAccessibleWidget {
public:
    explicit RowListInterface(RowListView* view) : QAccessibleWidget(view, QAccessible::List) {}

    // Every model row counts, whether or not it is drawn.
    int childCount() const override { return view()->rows() ? view()->rows()->rowCount() : 0; }
    QAccessibleInterface* child(int index) const override {
        // Rows are taken from the view, so each row has a single interface, the same one its focus
        // events name.
        return index >= 0 && index < childCount() ? view()->rowInterface(index) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* row = dynamic_cast<const RowAccessible*>(child);
        // A row of some other list is not a child of this one.
        if (!row || row->view() != view()) {
            return -1;
        }
        const QModelIndex index = row->index();
        return index.isValid() ? index.row() : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // This goes through the view's indexAt(), so a point in the gap between rows finds
        // nothing.
        const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? view()->rowInterface(index.row()) : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        const QModelIndex current = view()->currentIndex();
        if (!view()->hasFocus() || !current.isValid()) {
            return nullptr;
        }
        auto* row = static_cast<RowAccessible*>(view()->rowInterface(current.row()));
        // A focused part of -1 means the row itself has the focus, not one of its controls.
        return view()->focusedPart() < 0 ? row : row->controlPart(view()->focusedPart());
    }

private:
    RowListView* view() const { return static_cast<RowListView*>(widget()); }
};

// A text of a row, or one of its controls.
class RowPartInterface final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    enum class Kind { text, control };

    // `number` counts within its kind, so text 0 and control 0 of the same row are different
    // parts.
    RowPartInterface(const RowAccessible* row, const Uuid& key, Kind kind, int number)
        : row_(row), key_(key), kind_(kind), number_(number) {}

    bool isValid() const override {
        if (!row_->isValid()) {
            return false;
        }
        const QModelIndex index = row_->index();
        const RowDelegate* delegate = row_->view()->rowDelegate();
        const auto count = kind_ == Kind::text ? delegate->rowTexts(index).size()
                                               : static_cast<qsizetype>(controls().size());
        // A part is valid only while the delegate still gives that many texts or controls: if a
        // row drops from 3 controls to 2, control 2 becomes invalid.
        return number_ < count;
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return row_->window(); }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return const_cast<RowAccessible*>(row_); }
    QAccessibleInterface* child(int index) const override {
        // A control's only possible child is its menu, while it is open.
        return index == 0 ? menuInterface() : nullptr;
    }
    int childCount() const override { return menuInterface() ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && child == menuInterface() ? 0 : -1;
    }
    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Name || !isValid()) {
            return {};
        }
        if (kind_ == Kind::text) {
            // isValid() has already checked that `number_` is in range, so at() finds the text.
            return row_->view()->rowDelegate()->rowTexts(row_->index()).at(number_);
        }
        return controls().at(static_cast<std::size_t>(number_)).name;
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (kind_ == Kind::text || !isValid()) {
            // A text has no rectangle of its own and reports the whole row's.
            return row_->rect();
        }
        return onScreen(*row_->view(), row_->view()->controlRect(row_->index(), number_));
    }
    QAccessible::Role role() const override {
        if (kind_ == Kind::text) {
            return QAccessible::StaticText;
        }
        return opensMenu() ? QAccessible::ButtonMenu : QAccessible::Button;
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        const QAccessible::State row = row_->state();
        // Visibility comes from the row, so a part is hidden or offscreen whenever its row is.
        state.invisible = row.invisible;
        state.offscreen = row.offscreen;
        if (kind_ == Kind::text) {
            state.readOnly = true;
            return state;
        }
        const RowListView* view = row_->view();
        state.focusable = true;
        // Focused only while the list has the focus, this row is current and the view's focused
        // part is this control.
        state.focused = view->hasFocus() && view->currentIndex() == row_->index() &&
                        view->focusedPart() == number_;
        state.disabled = !isEnabled();
        if (opensMenu()) {
            state.hasPopup = true;
            state.expandable = true;
            // Expanded exactly while the view reports this control's menu as open and visible.
            state.expanded = menuInterface() != nullptr;
        }
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // Only controls offer actions; a text has nothing to press.
        return kind_ == Kind::control && type == QAccessible::ActionInterface
                   ? static_cast<QAccessibleActionInterface*>(this)
                   : nullptr;
    }

    QStringList actionNames() const override {
        if (!isValid() || !isEnabled()) {
            return {};
        }
        // A menu control lists two actions, but doAction() handles both the same way: it presses
        // the control.
        return opensMenu() ? QStringList{showMenuAction(), pressAction()}
                           : QStringList{pressAction()};
    }
    void doAction(const QString& name) override {
        if (actionNames().contains(name)) {
            // The view checks again that the control exists and is enabled before it emits
            // controlPressed().
            row_->view()->pressControl(row_->index(), number_);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    Kind kind() const { return kind_; }
    int number() const { return number_; }

private:
    // Read from the delegate on every call, so counts and flags follow the model as it is now.
    std::vector<RowControl> controls() const {
        return row_->view()->rowDelegate()->rowControls(row_->index());
    }
    bool opensMenu() const {
        const std::vector<RowControl> all = controls();
        return number_ < static_cast<int>(all.size()) &&
               all[static_cast<std::size_t>(number_)].opensMenu;
    }
    bool isEnabled() const {
        const std::vector<RowControl> all = controls();
        return number_ < static_cast<int>(all.size()) &&
               all[static_cast<std::size_t>(number_)].enabled;
    }
    QAccessibleInterface* menuInterface() const {
        // The view is held through a QPointer, so it can be null once the view has been destroyed.
        if (kind_ != Kind::control || !row_->view()) {
            return nullptr;
        }
        // The view finds the menu by row key and control number, as recorded by setOpenMenu().
        QMenu* menu = row_->view()->openMenu(key_, number_);
        return menu ? QAccessible::queryAccessibleInterface(menu) : nullptr;
    }

    const RowAccessible* row_;
    Uuid key_;
    Kind kind_;
    int number_;
};

// `made` maps a part number to a registered id, where 0 means not made yet. Asking for number 3 on
// an empty vector grows it to four zeros and registers only number 3. Later calls return the same
// interface by its id.
QAccessibleInterface* part(std::vector<QAccessible::Id>& made, int number,
                           const std::function<QAccessibleInterface*()>& make) {
    if (made.size() <= static_cast<std::size_t>(number)) {
        made.resize(static_cast<std::size_t>(number) + 1, 0);
    }
    QAccessible::Id& id = made[static_cast<std::size_t>(number)];
    if (id == 0) {
        id = QAccessible::registerAccessibleInterface(make());
    }
    return QAccessible::accessibleInterface(id);
}

} // namespace

// The factory answers only for RowListView objects; for any other object it returns null, so other
// factories or Qt's defaults can answer.
QAccessibleInterface* rowListAccessible(const QString&, QObject* object) {
    if (auto* view = qobject_cast<RowListView*>(object)) {
        return new RowListInterface(view);
    }
    return nullptr;
}

bool isRowListAccessible(const QAccessibleInterface* interface) {
    // The RowListView constructor uses this to tell an interface from this factory apart from a
    // plain list interface made earlier.
    return dynamic_cast<const RowListInterface*>(interface) != nullptr;
}

RowAccessible::RowAccessible(RowListView* view, const Uuid& key) : view_(view), key_(key) {}

// Every part registered by this row is deleted with it, because each part holds a plain pointer
// back to this row. An id of 0 was never made.
RowAccessible::~RowAccessible() {
    for (const auto* made : {&texts_, &controls_}) {
        for (const QAccessible::Id id : *made) {
            if (id != 0) {
                QAccessible::deleteAccessibleInterface(id);
            }
        }
    }
}

QModelIndex RowAccessible::index() const {
    if (!view_ || !view_->rows()) {
        return {};
    }
    // rowOf() gives nothing once the key has left the model, and the index is then invalid.
    const std::optional<int> row = view_->rows()->rowOf(key_);
    return row ? view_->rows()->index(*row, 0) : QModelIndex();
}

bool RowAccessible::isValid() const {
    // A delegate is needed as well, because almost every method of the row reads from it.
    return index().isValid() && view_->rowDelegate();
}

QWindow* RowAccessible::window() const {
    return view_ ? view_->window()->windowHandle() : nullptr;
}

QAccessibleInterface* RowAccessible::parent() const {
    return view_ ? QAccessible::queryAccessibleInterface(view_.data()) : nullptr;
}

int RowAccessible::childCount() const {
    if (!isValid()) {
        return 0;
    }
    const QModelIndex index = this->index();
    // The children are the texts followed by the controls.
    return static_cast<int>(
        view_->rowDelegate()->rowTexts(index).size() +
        static_cast<qsizetype>(view_->rowDelegate()->rowControls(index).size()));
}

QAccessibleInterface* RowAccessible::child(int index) const {
    if (index < 0 || index >= childCount()) {
        return nullptr;
    }
    const auto texts = static_cast<int>(view_->rowDelegate()->rowTexts(this->index()).size());
    // With 2 texts and 3 controls, child 3 is control 1.
    return index < texts ? textPart(index) : controlPart(index - texts);
}

int RowAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const auto* part = dynamic_cast<const RowPartInterface*>(child);
    // The part must belong to this very row and still be in range.
    if (!part || part->parent() != this || !part->isValid()) {
        return -1;
    }
    if (part->kind() == RowPartInterface::Kind::text) {
        return part->number();
    }
    // A control's index is offset by the number of texts, the reverse of child().
    return static_cast<int>(view_->rowDelegate()->rowTexts(index()).size()) + part->number();
}

QAccessibleInterface* RowAccessible::textPart(int number) const {
    // The lambda runs only if the part has not been made yet, and it runs inside the call, so
    // capturing `number` by reference is enough.
    return part(texts_, number, [&] {
        return new RowPartInterface(this, key_, RowPartInterface::Kind::text, number);
    });
}

QAccessibleInterface* RowAccessible::controlPart(int number) const {
    return part(controls_, number, [&] {
        return new RowPartInterface(this, key_, RowPartInterface::Kind::control, number);
    });
}

QAccessibleInterface* RowAccessible::focusChild() const {
    if (!isValid() || !view_->hasFocus() || view_->currentIndex() != index() ||
        view_->focusedPart() < 0) {
        return nullptr;
    }
    // Only a focused control is a child with focus; when the row itself has the focus there is
    // none.
    return controlPart(view_->focusedPart());
}

QAccessibleInterface* RowAccessible::childAt(int x, int y) const {
    if (!isValid()) {
        return nullptr;
    }
    const QModelIndex index = this->index();
    const auto count = static_cast<int>(view_->rowDelegate()->rowControls(index).size());
    // Only controls are hit-tested: the first whose rectangle holds the point wins, and anywhere
    // else in the row gives null.
    for (int control = 0; control < count; ++control) {
        if (onScreen(*view_, view_->controlRect(index, control)).contains(x, y)) {
            return controlPart(control);
        }
    }
    return nullptr;
}

QString RowAccessible::text(QAccessible::Text kind) const {
    if (!isValid()) {
        return {};
    }
    const QModelIndex index = this->index();
    switch (kind) {
    case QAccessible::Name: {
        // A name the model gives in AccessibleTextRole takes precedence; otherwise the first text
        // is used, or nothing if there are none.
        const QString name = index.data(Qt::AccessibleTextRole).toString();
        if (!name.isEmpty()) {
            return name;
        }
        const QStringList texts = view_->rowDelegate()->rowTexts(index);
        return texts.isEmpty() ? QString() : texts.front();
    }
    case QAccessible::Description:
        return index.data(Qt::AccessibleDescriptionRole).toString();
    default:
        return {};
    }
}

QRect RowAccessible::rect() const {
    if (!isValid()) {
        return {};
    }
    const QModelIndex index = this->index();
    // The content rectangle leaves out the spacing gap above the row.
    return onScreen(*view_, view_->rowDelegate()->contentRect(view_->visualRect(index), index));
}

QAccessible::State RowAccessible::state() const {
    QAccessible::State state;
    // A row that has left the model reports only that it is invisible.
    if (!isValid()) {
        state.invisible = true;
        return state;
    }
    const QModelIndex index = this->index();
    // A switch has its state and whether it can be turned, shown or not.
    if (const std::optional<bool> checked = view_->rowDelegate()->rowChecked(index)) {
        state.checkable = true;
        state.checked = *checked;
    }
    state.disabled = !view_->rowDelegate()->rowEnabled(index);
    // A hidden list still reports a switch's state and whether the row is disabled, but not focus
    // or selection.
    if (!view_->isVisible()) {
        state.invisible = true;
        return state;
    }
    state.focusable = true;
    state.selectable = true;
    state.selected = view_->selectionModel() && view_->selectionModel()->isSelected(index);
    state.focused = view_->hasFocus() && view_->currentIndex() == index && view_->focusedPart() < 0;
    // Offscreen when no part of the row's rectangle lies in the viewport's visible region.
    state.offscreen = !view_->isOnScreen(index);
    return state;
}

void* RowAccessible::interface_cast(QAccessible::InterfaceType type) {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                : nullptr;
}

QStringList RowAccessible::actionNames() const {
    if (!isValid()) {
        return {};
    }
    QStringList names;
    // The row's own action is offered only when it has one and it is enabled; setFocus is always
    // offered.
    if (const QString action = view_->rowDelegate()->rowAction(index());
        !action.isEmpty() && view_->rowDelegate()->rowEnabled(index())) {
        names << action;
    }
    names << setFocusAction();
    return names;
}

QString RowAccessible::localizedActionName(const QString& name) const {
    // The delegate's action name is already meant to be read out, so it is returned as it is; any
    // other name goes to Qt's translation.
    if (isValid() && name == view_->rowDelegate()->rowAction(index())) {
        return name;
    }
    return QAccessibleActionInterface::localizedActionName(name);
}

void RowAccessible::doAction(const QString& name) {
    if (!isValid()) {
        return;
    }
    const QModelIndex index = this->index();
    if (name == setFocusAction()) {
        // Part -1 puts the focus on the row itself rather than on one of its controls.
        view_->focusRow(index.row(), -1, Qt::OtherFocusReason);
    } else if (name == view_->rowDelegate()->rowAction(index)) {
        // pressRow() checks again that the row has an action and is enabled.
        view_->pressRow(index);
    }
}

} // namespace kestrelane
