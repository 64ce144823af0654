#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace korva {

// The tests' seam for dialogs: a prepared "next answer" is taken instead of showing the dialog,
// so no test waits on a real modal window. Product code only reads it through the dialogs.
class DialogAnswers {
public:
    using FormValues = QMap<QString, QString>;

    // The next confirmation answers `yes` (true: the confirm button, false: "Cancelar").
    static void setNextConfirm(bool yes);
    // The next form answers with `values` (none: "Cancelar").
    static void setNextForm(std::optional<FormValues> values);
    // Titles of every dialog asked for, answered or shown, in order.
    static const QStringList& asked();
    static void reset();

    // For the dialogs.
    static std::optional<bool> takeConfirm();
    static std::optional<std::optional<FormValues>> takeForm();
    static void record(const QString& title);
};

} // namespace korva
