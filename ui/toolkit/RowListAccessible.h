#pragma once

#include "core/support/Uuid.h"

#include <QAccessible>
#include <QPointer>
#include <vector>

class QObject;
class QString;

namespace kestrelane {

class RowListView;

// What assistive technology finds of a RowListView: the list, whose
// children are all the rows of its model (drawn or not), each row with its
// texts and its controls as children.

// Makes the list's interface for a RowListView (an accessibility factory).
QAccessibleInterface* rowListAccessible(const QString& className, QObject* object);
// Whether `interface` is one rowListAccessible() made.
bool isRowListAccessible(const QAccessibleInterface* interface);

// A row, known by its key: it stays the same interface while the row moves
// in the list, and goes when the row leaves it.
class RowAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    RowAccessible(RowListView* view, const Uuid& key);
    ~RowAccessible() override;

    RowAccessible(const RowAccessible&) = delete;
    RowAccessible& operator=(const RowAccessible&) = delete;

    RowListView* view() const { return view_; }
    // The row's index in the model now; invalid once it is gone.
    QModelIndex index() const;

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* focusChild() const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    QString localizedActionName(const QString& name) const override;
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // A text of the row (its `number`th) or one of its controls.
    QAccessibleInterface* textPart(int number) const;
    QAccessibleInterface* controlPart(int number) const;

private:
    QPointer<RowListView> view_;
    Uuid key_;
    // The parts made so far, by number.
    mutable std::vector<QAccessible::Id> texts_;
    mutable std::vector<QAccessible::Id> controls_;
};

} // namespace kestrelane
