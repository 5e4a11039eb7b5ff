#pragma once

#include <QString>
#include <filesystem>
#include <functional>

class QWidget;

namespace kestrelane {

// The save and open panels of the data-safety page, for JSON files only. A
// panel never blocks and runs no event loop of its own: the answer comes back
// through `chosen`, on the GUI thread, and only when the user chose a file (a
// cancelled panel calls nothing). The panel, and any question it asks, belongs
// to `parent` and closes without answering when the parent goes. Tests
// replace the dialogs with a fake.
class FilePicker {
public:
    using Chosen = std::function<void(const std::filesystem::path&)>;

    virtual ~FilePicker() = default;

    // Asks where to save, proposing `suggestedName`; replacing an existing
    // file is confirmed first.
    virtual void chooseSaveFile(QWidget* parent, const QString& suggestedName, Chosen chosen) = 0;
    // Asks for an existing JSON file to open.
    virtual void chooseOpenFile(QWidget* parent, Chosen chosen) = 0;
};

// The production panels: QFileDialog, window-modal, filtered to JSON files.
// The question whether to replace an existing file is the picker's own
// window-modal box, asked once the panel has closed: "Replace" answers the
// file, "Cancel" opens the panel again on it.
class DialogFilePicker final : public FilePicker {
public:
    void chooseSaveFile(QWidget* parent, const QString& suggestedName, Chosen chosen) override;
    void chooseOpenFile(QWidget* parent, Chosen chosen) override;

    // The title and buttons of the replace question.
    static QString replaceQuestion(const QString& fileName);
    static QString replaceButtonText() { return QStringLiteral("Replace"); }

private:
    void askToReplace(QWidget* parent, const QString& file, Chosen chosen);
    void openSavePanel(QWidget* parent, const QString& directory, const QString& name,
                       Chosen chosen);
};

} // namespace kestrelane
