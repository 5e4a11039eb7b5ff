#pragma once

#include "core/support/Uuid.h"
#include "ui/toolkit/PerWidth.h"
#include "ui/toolkit/RowDelegate.h"

#include <QAccessible>
#include <QListView>
#include <QPointer>
#include <optional>
#include <unordered_map>

class QMenu;

namespace kestrelane {

template <class Key>
class KeyedRowsOf;
using KeyedRows = KeyedRowsOf<Uuid>;

// The list view under RowListView. Qt tells assistive technology of every
// widget that takes the keyboard focus, except of a menu item, which tells of
// its own entry; the list tells of its own row or control (once, when its
// event-loop turn is over), so it answers as a menu item to that question
// alone: the focus moving onto a list's row is told once, as the row, not
// first as the list (a Week column's name) and then as the row.
class SelfAnnouncingListView : public QListView {
public:
    using QListView::QListView;
    void* qt_metacast(const char* name) override;
};

// A list of rows that may be long (thousands of a user's tasks), drawn by a
// RowDelegate over KeyedRows, inside a page that scrolls: the list never
// scrolls itself but is as tall as its rows, and only the rows on screen are
// drawn. Its accessibility interface lists every row of the model, drawn or
// not, each with its texts and its controls, which assistive technology
// presses; a row off screen reports so.
//
// The list is one Tab stop. Up and Down (Home, End, Page Up, Page Down) move
// between rows, Tab and Shift+Tab (Left and Right) between the row and its
// controls before leaving the list; Return, Enter and Space press what has
// the focus, and Down also opens a control's menu. A row may be a switch
// (RowDelegate::rowChecked()), which its own action turns. A click on a row runs
// its action; a control is pressed as a button is (a menu opens on the
// press). The scroll areas around it (the page, or a column inside a row
// of columns) scroll to the row with the focus, and the wheel scrolls them.
class RowListView : public SelfAnnouncingListView {
    Q_OBJECT

public:
    explicit RowListView(QWidget* parent = nullptr);
    ~RowListView() override;

    // Shows `rows` as `delegate` draws them (the view owns neither).
    void setRows(KeyedRows* rows, RowDelegate* delegate);
    KeyedRows* rows() const { return rows_; }
    RowDelegate* rowDelegate() const { return delegate_; }

    // The part of the current row that has the keyboard focus: -1 for the
    // row itself, else one of its controls.
    int focusedPart() const { return part_; }
    // Makes `row` the current row with `part` focused, scrolls the page to
    // it and gives the list the keyboard focus.
    void focusRow(int row, int part, Qt::FocusReason reason);

    RowDelegate::State rowState(const QModelIndex& index) const;
    // Where a control is, in the viewport's coordinates.
    QRect controlRect(const QModelIndex& index, int control) const;
    // Whether any of the row shows in the window now.
    bool isOnScreen(const QModelIndex& index) const;

    // Runs the row's own action, or presses one of its controls, as a click
    // does.
    void pressRow(const QModelIndex& index);
    void pressControl(const QModelIndex& index, int control);

    // The menu a control has opened: assistive technology finds it under the
    // control while it is open.
    void setOpenMenu(const QModelIndex& index, int control, QMenu* menu);
    QMenu* openMenu(const Uuid& key, int control) const;

    // The accessibility interface of a row (made when first asked for, kept
    // while the row is in the list).
    QAccessibleInterface* rowInterface(int row);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QModelIndex indexAt(const QPoint& point) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

signals:
    void rowPressed(const QModelIndex& index);
    void controlPressed(const QModelIndex& index, int control);

protected:
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void updateGeometries() override;

private:
    // A control of a row, by the row's key.
    struct Part {
        Uuid key;
        int control = -1;
        bool operator==(const Part&) const = default;
    };

    int controlCount(const QModelIndex& index) const;
    // The control at `point` (viewport coordinates) in the row; -1 for none.
    int controlAt(const QModelIndex& index, const QPoint& point) const;
    QStyleOptionViewItem rowOption(const QModelIndex& index) const;
    void setPart(int part);
    void updateRow(const std::optional<Part>& part);
    void setHovered(std::optional<Part> hovered);
    // Tells assistive technology where the keyboard focus is in the list,
    // once this event-loop turn is over and only where that is news.
    void announceFocus();
    void announceNow();
    void rowsChanged();
    void forgetRows(int first, int last);
    void forgetAllRows();
    // Tells assistive technology of each switch among the rows from `first`
    // to `last` that changed since it was told of it.
    void tellCheckedChanges(int first, int last);
    // The height of the enclosing page's visible part (a page of rows).
    int pageHeight() const;

    KeyedRows* rows_ = nullptr;
    RowDelegate* delegate_ = nullptr;
    int part_ = -1;
    std::optional<Part> pressed_;
    // A press that landed on a control: its moves and release are not the
    // list's (no drag, no click on the row).
    bool controlPress_ = false;
    std::optional<Part> hovered_;
    QPoint pressPoint_;
    struct OpenMenu {
        Part part;
        QPointer<QMenu> menu;
    };
    std::optional<OpenMenu> openMenu_;
    QMetaObject::Connection menuHidden_;
    // The list's height at the last few widths asked (layouts ask for a few
    // in turn), while the rows stay.
    mutable PerWidth heights_;
    mutable int lastHeight_ = 0;
    std::unordered_map<Uuid, QAccessible::Id> interfaces_;
    // The state assistive technology knows of each switch it was told of.
    std::unordered_map<Uuid, bool> checked_;
    // What assistive technology was last told has the focus, while the
    // list keeps it.
    std::optional<Part> announced_;
    bool announcing_ = false;
    // While focusRow() gives the list the focus with a part of its choosing.
    bool keepPart_ = false;
};

} // namespace kestrelane
