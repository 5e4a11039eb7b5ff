#include "UiTesting.h"
#include "toolkit/FilePicker.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QWidget>

namespace kestrelane {
namespace {

// The one file dialog that `parent` holds.
QFileDialog* openDialog(QWidget& parent) {
    const auto dialogs = parent.findChildren<QFileDialog*>();
    return dialogs.size() == 1 ? dialogs.front() : nullptr;
}

TEST(DialogFilePicker, SavesJsonUnderTheSuggestedNameAfterConfirmingAReplace) {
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
    EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);

    const QString file = QString::fromStdString((folder.path() / "copy.json").string());
    emit dialog->fileSelected(file);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0], folder.path() / "copy.json");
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
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("JSON (*.json)")});
    dialog->reject();
    testing::settle();
    EXPECT_EQ(answers, 0);
    EXPECT_FALSE(openDialog(window)); // gone once closed
}

} // namespace
} // namespace kestrelane
