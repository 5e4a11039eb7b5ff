#pragma once

#include "core/support/Uuid.h"

#include <QWidget>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QLineEdit;
class QModelIndex;

namespace kestrelane {

class ActionButton;
class AppModel;
class ClampedLabel;
class DomainEditorModel;
class DomainRuleDelegate;
class DomainRuleRows;
struct DomainRow;
class Label;
class RowListView;
class SymbolLabel;
class UpdateCoalescer;

// The panel of the blocking page in which the user edits the blocked domains
// of the selected group: the group's name over the model's caption ("Blocked
// on this computer" while its block is in force; "Locked" at the trailing
// edge while locked), the list of its rules, and the add row (a field and
// "Add").
//
// The list is an item view over the model's rows (a group may hold tens of
// thousands of rules), one Tab stop: each row is a switch labelled with its
// rule on one line, the model's note beside it, and its remove button. While
// locked (a strict session runs) every control is disabled. The field writes
// the model's domainInput as the user types; "Add" is enabled for any typed
// text, blanks included, and Return in the field presses it. The panel
// follows the model by itself; rows are keyed and updated in place. A
// switch shows the user's choice at once and the stored value once the
// model has answered (again after a refusal). Removing a rule hands the
// focus on its row to the row that takes its place.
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

    ClampedLabel* groupName() const { return name_; }
    Label* caption() const { return caption_; }
    SymbolLabel* lockedLabel() const { return lockedLabel_; }
    QLineEdit* domainField() const { return field_; }
    ActionButton* addButton() const { return add_; }
    // The rows' list ("Blocked domains").
    RowListView* domainList() const { return list_; }
    // The keys of the rows, top to bottom (a rule's row by the rule's id).
    std::vector<Uuid> rowOrder() const;
    // A row as it is shown; none when the list has no row of that key.
    std::optional<DomainRow> shownRow(const Uuid& key) const;
    // The list's index of a row; invalid when it has none.
    QModelIndex indexOf(const Uuid& key) const;
    // Where a row's switch is drawn, in the panel's coordinates.
    QRect switchRect(const Uuid& key) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // A switch the user turned that the model has not answered yet.
    struct Pending {
        int changes = 0;
        bool shown = false;
    };

    void applyLocked();
    void setAddEnabled(bool enabled);
    // Shows `rows`, each switch the model has not answered yet as the user
    // turned it.
    void showRows(std::vector<DomainRow> rows);
    void toggle(const DomainRow& row);

    AppModel& model_;
    DomainEditorModel* editorModel_;
    bool locked_;
    ClampedLabel* name_;
    Label* caption_;
    SymbolLabel* lockedLabel_;
    RowListView* list_;
    DomainRuleRows* rows_;
    DomainRuleDelegate* delegate_;
    QLineEdit* field_;
    ActionButton* add_;
    UpdateCoalescer* coalescer_ = nullptr;
    // By rule id.
    std::unordered_map<Uuid, Pending> pending_;
    // The model's rows last shown; none when the list must be brought in
    // line with them again.
    std::shared_ptr<const std::vector<DomainRow>> shown_;
};

} // namespace kestrelane
