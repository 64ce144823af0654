/*
 * Turns starting at logon on and off through the Windows Run key, read and written with QSettings'
 * native registry format. isEnabled() needs a non-blank Run value and no switched-off mark under
 * StartupApproved. setEnabled() writes or removes the Run value, confirms the write, and when
 * switching on clears that mark.
 */
#include "platform/run_key_autostart.h"

#include "errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

namespace korva {

RunKeyAutostart::RunKeyAutostart(QString executable)
    : m_executable(executable.isEmpty() ? QCoreApplication::applicationFilePath() : std::move(executable)) {}

bool RunKeyAutostart::isEnabled() const {
    const QSettings run(QString::fromLatin1(kRunKey), QSettings::NativeFormat);
    if (run.value(QString::fromLatin1(kValueName)).toString().trimmed().isEmpty())
        return false;
    const QSettings approved(QString::fromLatin1(kApprovedKey), QSettings::NativeFormat);
    const QByteArray state = approved.value(QString::fromLatin1(kValueName)).toByteArray();
    // A missing or empty approval value counts as on; otherwise the low bit of the first byte
    // decides, so a first byte 0x03 means off and 0x02 on.
    return state.isEmpty() || (state.at(0) & 1) == 0;
}

void RunKeyAutostart::setEnabled(bool on) {
    QSettings run(QString::fromLatin1(kRunKey), QSettings::NativeFormat);
    if (on)
        run.setValue(QString::fromLatin1(kValueName),
                     QStringLiteral("\"%1\"").arg(QDir::toNativeSeparators(m_executable)));
    else
        run.remove(QString::fromLatin1(kValueName));
    // sync() flushes the change so that status() reports a refusal, which becomes a KorvaError.
    run.sync();
    if (run.status() != QSettings::NoError)
        throw KorvaError(
            QCoreApplication::translate("RunKeyAutostart", "o registro do Windows recusou a alteração"));
    if (on) {
        // Switched off in the Task Manager earlier: on again.
        QSettings approved(QString::fromLatin1(kApprovedKey), QSettings::NativeFormat);
        approved.remove(QString::fromLatin1(kValueName));
    }
}

} // namespace korva
