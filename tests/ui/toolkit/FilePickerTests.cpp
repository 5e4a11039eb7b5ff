/*
 * Tests for DialogFilePicker. Each test asks the picker for a save or open file under a parent
 * widget, finds the QFileDialog it created among that parent's children, and drives that dialog by
 * emitting its signals, accepting it or rejecting it. It then checks what reached the callback.
 * The helpers find the one dialog, the visible message box and a button by its text.
 * acceptRanAnEventLoop accepts the panel and reports whether doing so blocked in a nested event
 * loop, so the tests can require that the replace question and the not-found report are shown
 * without waiting for an answer.
 */
#include "tests/testing/TemporaryDirectory.h"
#include "tests/ui/UiTesting.h"
#include "ui/toolkit/FilePicker.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <fstream>

namespace kestrelane {
namespace {

// The one file dialog that `parent` holds.
QFileDialog* openDialog(QWidget& parent) {
    // Null when there is no dialog and also when there is more than one, so a stray second panel
    // makes the lookup fail instead of picking one at random.
    const auto dialogs = parent.findChildren<QFileDialog*>();
    return dialogs.size() == 1 ? dialogs.front() : nullptr;
}

// The message box shown under `parent`, if any.
QMessageBox* shownBox(QWidget& parent) {
    // findChildren searches all descendants, so a box parented to the panel is found as well;
    // boxes that are hidden are passed over.
    for (QMessageBox* box : parent.findChildren<QMessageBox*>()) {
        if (box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

QPushButton* buttonNamed(QMessageBox& box, const QString& text) {
    for (QAbstractButton* button : box.buttons()) {
        if (button->text() == text) {
            // qobject_cast yields null if the button with that text is not a QPushButton, and the
            // caller's ASSERT then reports it.
            return qobject_cast<QPushButton*>(button);
        }
    }
    return nullptr;
}

// Accepts the panel (as its own button does: accept() is protected in
// QFileDialog) and tells whether that ran an event loop of its own.
bool acceptRanAnEventLoop(QFileDialog& dialog) {
    // ranAnEventLoop is true if the call blocked in a loop of its own, as a modal exec() of the
    // question box would.
    const bool nested =
        testing::ranAnEventLoop([&dialog] { static_cast<QDialog&>(dialog).accept(); });
    // Lets posted work run, so whatever the accept set off, such as showing the question, is done
    // before the caller looks for it.
    testing::settle();
    return nested;
}

TEST(DialogFilePicker, SavesJsonUnderTheSuggestedName) {
    testing::TemporaryDirectory folder;
    QWidget window;
    DialogFilePicker picker;
    std::vector<std::filesystem::path> chosen;
    picker.chooseSaveFile(&window, QStringLiteral("Kestrelane-2026-12-14.json"),
                          [&chosen](const std::filesystem::path& file) { chosen.push_back(file); });
    QFileDialog* dialog = openDialog(window);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible()); // shown without blocking this call
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("JSON (*.json)")});
    EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("json"));
    // The picker asks about replacing, not the panel.
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    // Window-modal: the panel blocks input to its parent window only, not to the whole
    // application.
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);

    const QString file = QString::fromStdString((folder.path() / "copy.json").string());
    // Emitting fileSelected directly sets off the picker's handling as a choice in the panel
    // would; the callback runs before emit returns, and the QString comes back as the same
    // filesystem path.
    emit dialog->fileSelected(file);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0], folder.path() / "copy.json");
    // Closes the panel so that it does not outlive the test's window.
    dialog->reject();
}

TEST(DialogFilePicker, AsksBeforeReplacingAndNothingWaitsForTheAnswer) {
    testing::TemporaryDirectory folder;
    const auto existing = folder.path() / "Kestrelane Backup.json";
    // Writes a real file under the suggested name, so accepting it must raise the replace
    // question.
    std::ofstream(existing) << "{}";
    const QString existingName = QString::fromStdString(existing.string());
    QWidget window;
    window.show();
    DialogFilePicker picker;
    std::vector<std::filesystem::path> chosen;
    // Opens a panel and points it at the folder and the existing file, so that accepting picks
    // that file.
    const auto choose = [&] {
        picker.chooseSaveFile(
            &window, QStringLiteral("Kestrelane Backup.json"),
            [&chosen](const std::filesystem::path& file) { chosen.push_back(file); });
        QFileDialog* dialog = openDialog(window);
        if (dialog) {
            dialog->setDirectory(QString::fromStdString(folder.path().string()));
            dialog->selectFile(existingName);
        }
        return dialog;
    };

    QFileDialog* dialog = choose();
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(acceptRanAnEventLoop(*dialog));
    QMessageBox* question = shownBox(window);
    ASSERT_TRUE(question);
    // The question quotes only the file's name, not its folder.
    EXPECT_EQ(question->text(),
              QStringLiteral("\u201CKestrelane Backup.json\u201D already exists. Do you want to "
                             "replace it?"));
    EXPECT_EQ(question->windowModality(), Qt::WindowModal);
    // No answer is given while the question is still pending.
    EXPECT_TRUE(chosen.empty());

    // "Cancel" goes back to the panel, on the same file.
    question->reject();
    testing::settle();
    EXPECT_TRUE(chosen.empty());
    // Looked up again: exactly one dialog must remain after Cancel, and it must still have the
    // existing file selected.
    dialog = openDialog(window);
    ASSERT_TRUE(dialog);
    ASSERT_EQ(dialog->selectedFiles().size(), 1);
    EXPECT_EQ(dialog->selectedFiles().front(), existingName);

    // "Replace" answers the file.
    EXPECT_FALSE(acceptRanAnEventLoop(*dialog));
    question = shownBox(window);
    ASSERT_TRUE(question);
    QPushButton* replace = buttonNamed(*question, QStringLiteral("Replace"));
    ASSERT_TRUE(replace);
    replace->click();
    testing::settle();
    // The callback received the existing path exactly once.
    EXPECT_EQ(chosen, std::vector<std::filesystem::path>{existing});
    // Answering closes both the panel and the question.
    EXPECT_FALSE(openDialog(window));
    EXPECT_FALSE(shownBox(window));
}

TEST(DialogFilePicker, AQuestionGoesWithItsParentWithoutAnswering) {
    testing::TemporaryDirectory folder;
    const auto existing = folder.path() / "backup.json";
    std::ofstream(existing) << "{}";
    auto window = std::make_unique<QWidget>();
    window->show();
    DialogFilePicker picker;
    int answers = 0;
    picker.chooseSaveFile(window.get(), QStringLiteral("backup.json"),
                          [&answers](const std::filesystem::path&) { ++answers; });
    QFileDialog* dialog = openDialog(*window);
    ASSERT_TRUE(dialog);
    dialog->setDirectory(QString::fromStdString(folder.path().string()));
    dialog->selectFile(QString::fromStdString(existing.string()));
    EXPECT_FALSE(acceptRanAnEventLoop(*dialog));
    const QPointer<QMessageBox> question = shownBox(*window);
    ASSERT_TRUE(question);

    // The page that asked goes (the user switched pages).
    window.reset();
    testing::settle();
    // The QPointer turns null once the box is deleted, and the callback was never called.
    EXPECT_FALSE(question);
    EXPECT_EQ(answers, 0);
}

TEST(DialogFilePicker, AMissingFileIsReportedAndNothingWaitsForTheReport) {
    testing::TemporaryDirectory folder;
    QWidget window;
    window.show();
    DialogFilePicker picker;
    int answers = 0;
    picker.chooseOpenFile(&window, [&answers](const std::filesystem::path&) { ++answers; });
    QFileDialog* dialog = openDialog(window);
    ASSERT_TRUE(dialog);
    dialog->setDirectory(QString::fromStdString(folder.path().string()));
    dialog->selectFile(QString::fromStdString((folder.path() / "missing.json").string()));
    EXPECT_FALSE(acceptRanAnEventLoop(*dialog));
    // The report is looked for under the panel, not the window, because it is a child of the
    // panel.
    QMessageBox* report = shownBox(*dialog);
    ASSERT_TRUE(report);
    // Only the start of the text is checked; whatever follows the first two lines is not.
    EXPECT_TRUE(report->text().startsWith(QStringLiteral("missing.json\nFile not found.")));
    EXPECT_TRUE(dialog->isVisible()); // the panel stays for another choice
    EXPECT_EQ(answers, 0);
    dialog->reject();
}

TEST(DialogFilePicker, OpensExistingJsonFilesAndCancelledPanelsAnswerNothing) {
    QWidget window;
    DialogFilePicker picker;
    int answers = 0;
    picker.chooseOpenFile(&window, [&answers](const std::filesystem::path&) { ++answers; });
    QFileDialog* dialog = openDialog(window);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    // ExistingFile: the panel returns one file, and that file must already exist.
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("JSON (*.json)")});
    dialog->reject();
    testing::settle();
    EXPECT_EQ(answers, 0);
    EXPECT_FALSE(openDialog(window)); // gone once closed
}

} // namespace
} // namespace kestrelane
