#include "ui/toolkit/FilePicker.h"

#include "ui/toolkit/AlertBox.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>

namespace kestrelane {

namespace {

const QString jsonFilter = QStringLiteral("JSON (*.json)");

// Qt's own panel answers a name that does not exist with a warning that runs
// an event loop of its own (as it does for the replace question, which the
// picker asks itself): a page switched meanwhile would be destroyed under it.
// This one says so in a box that opens and returns.
class JsonFileDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

protected:
    void accept() override {
        if (fileMode() == QFileDialog::ExistingFile) {
            const QStringList files = selectedFiles();
            // Names starting with '$' are expanded by the panel itself.
            if (!files.isEmpty() && !files.front().startsWith(QLatin1Char('$')) &&
                !QFileInfo::exists(files.front())) {
                notFound(QFileInfo(files.front()).fileName());
                return;
            }
        }
        QFileDialog::accept();
    }

private:
    void notFound(const QString& name) {
        auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(),
                                    name + QStringLiteral("\nFile not found.\nPlease verify the "
                                                          "correct file name was given."),
                                    QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setTextFormat(Qt::PlainText);
        box->setWindowModality(Qt::WindowModal);
        fitAlert(*box);
        box->open();
    }
};

QFileDialog* jsonDialog(QWidget* parent, QFileDialog::AcceptMode mode,
                        std::function<void(const QString&)> chosen) {
    auto* dialog = new JsonFileDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAcceptMode(mode);
    dialog->setNameFilter(jsonFilter);
    dialog->setDefaultSuffix(QStringLiteral("json"));
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [chosen = std::move(chosen)](const QString& file) {
                         if (!file.isEmpty()) {
                             chosen(file);
                         }
                     });
    return dialog;
}

std::filesystem::path pathOf(const QString& file) {
    return std::filesystem::path(QFile::encodeName(file).toStdString());
}

} // namespace

QString DialogFilePicker::replaceQuestion(const QString& fileName) {
    return QStringLiteral("\u201C") + fileName +
           QStringLiteral("\u201D already exists. Do you want to replace it?");
}

void DialogFilePicker::chooseSaveFile(QWidget* parent, const QString& suggestedName,
                                      Chosen chosen) {
    openSavePanel(parent, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                  suggestedName, std::move(chosen));
}

void DialogFilePicker::openSavePanel(QWidget* parent, const QString& directory, const QString& name,
                                     Chosen chosen) {
    QFileDialog* dialog =
        jsonDialog(parent, QFileDialog::AcceptSave, [this, parent, chosen](const QString& file) {
            if (QFileInfo::exists(file)) {
                askToReplace(parent, file, chosen);
            } else {
                chosen(pathOf(file));
            }
        });
    dialog->setFileMode(QFileDialog::AnyFile);
    // The panel's own question would run an event loop of its own (so does
    // the platform's): the picker asks instead.
    dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog->setDirectory(directory);
    dialog->selectFile(name);
    dialog->open();
}

void DialogFilePicker::askToReplace(QWidget* parent, const QString& file, Chosen chosen) {
    const QFileInfo info(file);
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    box->setWindowTitle(QStringLiteral("Replace"));
    box->setText(replaceQuestion(info.fileName()));
    box->setInformativeText(
        QStringLiteral("A file with the same name already exists in \u201C") +
        QDir::toNativeSeparators(info.absolutePath()) +
        QStringLiteral("\u201D. Replacing it will overwrite its current contents."));
    QPushButton* replace = box->addButton(replaceButtonText(), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // The box goes with `parent` without finishing: nothing is answered then.
    QObject::connect(
        box, &QDialog::finished, box,
        [this, box, replace, owner = QPointer<QWidget>(parent), file, chosen = std::move(chosen)] {
            if (box->clickedButton() == replace) {
                chosen(pathOf(file));
                return;
            }
            // Back to the panel, to choose another name.
            if (owner) {
                const QFileInfo declined(file);
                openSavePanel(owner, declined.absolutePath(), declined.fileName(), chosen);
            }
        });
    fitAlert(*box);
    box->open();
}

void DialogFilePicker::chooseOpenFile(QWidget* parent, Chosen chosen) {
    QFileDialog* dialog =
        jsonDialog(parent, QFileDialog::AcceptOpen,
                   [chosen = std::move(chosen)](const QString& file) { chosen(pathOf(file)); });
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->open();
}

} // namespace kestrelane
