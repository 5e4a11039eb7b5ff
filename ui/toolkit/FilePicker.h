#pragma once

#include <QString>
#include <filesystem>
#include <functional>

class QWidget;

namespace kestrelane {

// The save and open panels of the data-safety page, for JSON files only. A
// panel never blocks: the answer comes back through `chosen`, on the GUI
// thread, and only when the user chose a file (a cancelled panel calls
// nothing). The panel belongs to `parent` and closes with it. Tests replace
// the dialogs with a fake.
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
class DialogFilePicker final : public FilePicker {
public:
    void chooseSaveFile(QWidget* parent, const QString& suggestedName, Chosen chosen) override;
    void chooseOpenFile(QWidget* parent, Chosen chosen) override;
};

} // namespace kestrelane
