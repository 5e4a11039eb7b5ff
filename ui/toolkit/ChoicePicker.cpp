#include "ui/toolkit/ChoicePicker.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QItemSelectionModel>

namespace kestrelane {

namespace {

// The picker for assistive technology: a combo box named by its caption,
// with the chosen text as its value and its list as its one child.
class ChoicePickerAccessible final : public QAccessibleWidget {
public:
    explicit ChoicePickerAccessible(ChoicePicker* picker)
        : QAccessibleWidget(picker, QAccessible::ComboBox) {}

    QString text(QAccessible::Text kind) const override {
        switch (kind) {
        case QAccessible::Name:
            return widget()->accessibleName();
        case QAccessible::Value:
            return picker()->currentText();
        default:
            return QAccessibleWidget::text(kind);
        }
    }

    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(picker()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && child->object() == picker()->view() ? 0 : -1;
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = picker()->view()->isVisible();
        return state;
    }

    QStringList actionNames() const override {
        if (!widget()->isEnabled()) {
            return {};
        }
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        if (!widget()->isEnabled()) {
            return;
        }
        if (name == showMenuAction() || name == pressAction()) {
            if (picker()->view()->isVisible()) {
                picker()->hidePopup();
            } else {
                picker()->showPopup();
            }
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    ChoicePicker* picker() const { return static_cast<ChoicePicker*>(widget()); }
};

QAccessibleInterface* accessiblePicker(const QString&, QObject* object) {
    if (auto* picker = qobject_cast<ChoicePicker*>(object)) {
        return new ChoicePickerAccessible(picker);
    }
    return nullptr;
}

} // namespace

ChoicePicker::ChoicePicker(const QString& caption, const QStringList& choices, QWidget* parent)
    : QComboBox(parent) {
    QAccessible::installFactory(accessiblePicker);
    setAccessibleName(caption);
    addItems(choices);
    connect(view()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ChoicePicker::listSelectionChanged);
    connect(this, &QComboBox::currentIndexChanged, this, &ChoicePicker::markChoice);
    markChoice();
}

void ChoicePicker::hidePopup() {
    QComboBox::hidePopup();
    // The pointer may have left another entry marked on its way.
    markChoice();
}

void ChoicePicker::markChoice() {
    QItemSelectionModel* selection = view()->selectionModel();
    const QModelIndex chosen = model()->index(currentIndex(), modelColumn(), rootModelIndex());
    if (selection->selectedIndexes() == QModelIndexList{chosen} &&
        selection->currentIndex() == chosen) {
        return;
    }
    marking_ = true;
    if (!chosen.isValid()) {
        selection->clear();
    } else if (hasFocus() || view()->isVisible()) {
        selection->setCurrentIndex(chosen, QItemSelectionModel::ClearAndSelect);
    } else {
        // The list's current entry is told to assistive technology as
        // focused: a picker that has no focus (a form being filled in before
        // it shows) marks its choice without it. The list opens on it.
        selection->select(chosen, QItemSelectionModel::ClearAndSelect);
    }
    marking_ = false;
}

void ChoicePicker::listSelectionChanged() {
    if (marking_) {
        return;
    }
    const QModelIndexList marked = view()->selectionModel()->selectedIndexes();
    if (marked.size() != 1 || marked.front() == view()->currentIndex()) {
        return;
    }
    const int row = marked.front().row();
    hidePopup();
    // As a click on the entry: the choice, with the signals a click gives.
    if (row != currentIndex()) {
        setCurrentIndex(row);
        emit activated(row);
    }
}

} // namespace kestrelane
