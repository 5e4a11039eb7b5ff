#pragma once

#include <QComboBox>
#include <QStringList>

namespace kestrelane {

// A pull-down choice among a few texts (a form's "Priority"). Assistive
// technology reads it as a combo box named by its caption whose value is the
// chosen text (the stock combo box has the chosen text for a name); the
// chosen entry is the selected item of its list, open or closed, so a
// change by the keys (Down on the closed picker) is seen and announced as
// the list's selection moving. An entry of its open list chosen there (a
// list item's toggle) becomes the choice, as a click on it would make it:
// the stock list only marks it.
class ChoicePicker : public QComboBox {
    Q_OBJECT

public:
    ChoicePicker(const QString& caption, const QStringList& choices, QWidget* parent = nullptr);

    void hidePopup() override;

private:
    // An entry was marked in the list without becoming its current one
    // (which the pointer and the keys move): a choice made on the list.
    void listSelectionChanged();
    // Selects the chosen entry in the list (and nothing else).
    void markChoice();

    bool marking_ = false;
};

} // namespace kestrelane
