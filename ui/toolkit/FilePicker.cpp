#include "FilePicker.h"

#include <QFile>
#include <QFileDialog>
#include <QStandardPaths>

namespace kestrelane {

namespace {

const QString jsonFilter = QStringLiteral("JSON (*.json)");

QFileDialog* jsonDialog(QWidget* parent, QFileDialog::AcceptMode mode, FilePicker::Chosen chosen) {
    auto* dialog = new QFileDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAcceptMode(mode);
    dialog->setNameFilter(jsonFilter);
    dialog->setDefaultSuffix(QStringLiteral("json"));
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [chosen = std::move(chosen)](const QString& file) {
                         if (!file.isEmpty()) {
                             chosen(std::filesystem::path(QFile::encodeName(file).toStdString()));
                         }
                     });
    return dialog;
}

} // namespace

void DialogFilePicker::chooseSaveFile(QWidget* parent, const QString& suggestedName,
                                      Chosen chosen) {
    QFileDialog* dialog = jsonDialog(parent, QFileDialog::AcceptSave, std::move(chosen));
    dialog->setFileMode(QFileDialog::AnyFile);
    // Replacing an existing file asks first (the dialog's default).
    dialog->setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog->selectFile(suggestedName);
    dialog->open();
}

void DialogFilePicker::chooseOpenFile(QWidget* parent, Chosen chosen) {
    QFileDialog* dialog = jsonDialog(parent, QFileDialog::AcceptOpen, std::move(chosen));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->open();
}

} // namespace kestrelane
