#pragma once

#include "core/model/DomainGroup.h"
#include "core/support/Uuid.h"

#include <QWidget>
#include <memory>
#include <vector>

class QCheckBox;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace kestrelane {

class ActionButton;
class AppModel;
class DomainEditorModel;
struct DomainRow;
template <class Row, class Widget, class KeyOf>
class RowWidgets;
class Label;
class SymbolLabel;
class UpdateCoalescer;

// The panel of the blocking page in which the user edits the blocked domains
// of the selected group: the group's name over the model's caption ("Blocked
// on this computer" while its block is in force; "Locked" at the trailing
// edge while locked), one row per rule (a toggle
// labelled with the domain and a remove button), and the add row (a field
// and "Add").
//
// While locked (a strict session runs) every control is disabled. The field
// writes the model's domainInput as the user types; "Add" is enabled for any
// typed text, blanks included, and Return in the field presses it. The panel follows the
// model by itself; rows are keyed by the rule's id and updated in place, and a
// toggle the model refused shows the model's value again at the next
// publication. Removing a rule hands the focus on its row to the row that
// takes its place.
class DomainEditorView : public QWidget {
    Q_OBJECT

public:
    static constexpr int padding = 24;
    static constexpr int spacing = 16;
    static constexpr double radius = 22;

    DomainEditorView(AppModel& model, bool locked, QWidget* parent = nullptr);
    ~DomainEditorView() override;

    void setLocked(bool locked);
    bool isLocked() const { return locked_; }

    // Brings the panel in line with the model.
    void refresh();

    Label* groupName() const { return name_; }
    Label* caption() const { return caption_; }
    SymbolLabel* lockedLabel() const { return lockedLabel_; }
    QLineEdit* domainField() const { return field_; }
    ActionButton* addButton() const { return add_; }
    // The toggle and remove button of a rule; null when it has no row.
    // The toggle is an ElidedCheckBox.
    QCheckBox* toggle(const Uuid& ruleID) const;
    QToolButton* removeButton(const Uuid& ruleID) const;
    // The rule ids of the rows, top to bottom.
    std::vector<Uuid> rowOrder() const;
    // The rows' list ("Blocked domains"), a list of list items.
    QWidget* domainList() const { return list_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class Row;
    struct RuleKey;
    using Rows = RowWidgets<DomainRow, Row, RuleKey>;

    void applyLocked();
    void setAddEnabled(bool enabled);

    AppModel& model_;
    DomainEditorModel* editorModel_;
    bool locked_;
    Label* name_;
    Label* caption_;
    SymbolLabel* lockedLabel_;
    QWidget* list_ = nullptr;
    std::unique_ptr<Rows> rows_;
    QLineEdit* field_;
    ActionButton* add_;
    UpdateCoalescer* coalescer_ = nullptr;
};

} // namespace kestrelane
