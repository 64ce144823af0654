/*
 * Opens Qt's own file dialogs to choose a file to open or a name to save, awaiting the answer
 * instead of blocking. openFile and saveFile each build a dialog through makeDialog, set its
 * accept and file modes, then hand it to ask. ask records the path the dialog selects and awaits
 * showAndWait. It returns that path, or nothing when the dialog was not accepted.
 */
#include "qt_file_dialogs.h"

#include "components/dialog_wait.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>

#include <memory>

namespace korva {

namespace {
QString filterOf(const QStringList& extensions) {
    if (extensions.isEmpty())
        return {};
    QStringList patterns;
    for (const QString& extension : extensions)
        patterns.append(QStringLiteral("*.") + extension);
    return QFileDialog::tr("Arquivos (%1)").arg(patterns.join(u' '));
}

QFileDialog* makeDialog(const QString& title, const QStringList& extensions) {
    auto* dialog = new QFileDialog(QApplication::activeWindow(), title);
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setNameFilter(filterOf(extensions));
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    return dialog;
}

QCoro::Task<std::optional<QString>> ask(QFileDialog* dialog) {
    // Both the slot and this coroutine own the selection through a shared pointer, so it stays
    // valid whichever of them lets go first.
    auto chosen = std::make_shared<QString>();
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [chosen](const QString& file) { *chosen = file; });
    const int result = co_await showAndWait(dialog);
    // A cancelled dialog gives nullopt, and so does an accepted one that never emitted
    // fileSelected.
    if (result != QDialog::Accepted || chosen->isEmpty())
        co_return std::nullopt;
    co_return *chosen;
}
} // namespace

QCoro::Task<std::optional<QString>> QtFileDialogs::openFile(QString title, QStringList extensions) {
    QFileDialog* dialog = makeDialog(title, extensions);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    co_return co_await ask(dialog);
}

QCoro::Task<std::optional<QString>> QtFileDialogs::saveFile(QString title, QString suggestedName,
                                                            QStringList extensions) {
    QFileDialog* dialog = makeDialog(title, extensions);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->selectFile(suggestedName);
    if (!extensions.isEmpty())
        dialog->setDefaultSuffix(extensions.first());
    co_return co_await ask(dialog);
}

} // namespace korva
