/*
 * Manages the user's XDG autostart desktop entry for the console. entryPath() locates it under the
 * config home. isEnabled() parses the file on every call and counts only an Application entry that
 * is neither hidden nor disabled in its [Desktop Entry] group. setEnabled() removes the entry, or
 * a link in its place, or writes a fresh one with QSaveFile using execValue() for the executable.
 * Failures to remove, to create the folder or to write are raised as KorvaError with a translated
 * message.
 */
#include "platform/xdg_autostart.h"

#include "errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace korva {

namespace {
QString autostartText(const char* text) {
    // Every message here shares the "XdgAutostart" translation context.
    return QCoreApplication::translate("XdgAutostart", text);
}
} // namespace

XdgAutostart::XdgAutostart(QString executable)
    : m_executable(executable.isEmpty() ? QCoreApplication::applicationFilePath() : std::move(executable)) {}

QString XdgAutostart::entryPath() {
    // The desktop entry rules: a relative XDG_CONFIG_HOME is ignored.
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // Both unset and relative values fall back, e.g. XDG_CONFIG_HOME=cfg gives ~/.config.
    if (configHome.isEmpty() || QDir::isRelativePath(configHome))
        configHome = QDir::homePath() + QStringLiteral("/.config");
    return configHome + QStringLiteral("/autostart/korva.desktop");
}

QString XdgAutostart::execValue(const QString& program) {
    QString quoted;
    quoted.reserve(program.size() + 2);
    quoted += u'"';
    for (const QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    // Then the escapes of a string value, and '%' is a field code unless doubled.
    QString value;
    value.reserve(quoted.size() + 4);
    // Second level over the quoted text: each backslash doubles, so "/opt/a\$b" ends as
    // "/opt/a\\$b", and a % in the path is doubled.
    for (const QChar c : std::as_const(quoted)) {
        if (c == u'\\')
            value += QStringLiteral("\\\\");
        else if (c == u'\n')
            value += QStringLiteral("\\n");
        else if (c == u'\t')
            value += QStringLiteral("\\t");
        else if (c == u'\r')
            value += QStringLiteral("\\r");
        else if (c == u'%')
            value += QStringLiteral("%%");
        else
            value += c;
    }
    return value;
}

bool XdgAutostart::isEnabled() const {
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    bool inMainGroup = false;
    bool application = false;
    while (!file.atEnd()) {
        // Trimmed, so indentation and line ends do not matter.
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            // Any other group header ends the main group; only its keys count.
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // Comments and lines with no key before '=' (or no '=') are skipped.
        if (!inMainGroup || line.startsWith(u'#') || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        // The last Type line seen decides; Hidden=true or X-GNOME-Autostart-enabled=false ends the
        // check at once as off.
        if (key == QLatin1String("Type"))
            application = value == QLatin1String("Application");
        else if (key == QLatin1String("Hidden") && value == QLatin1String("true"))
            return false;
        else if (key == QLatin1String("X-GNOME-Autostart-enabled") && value == QLatin1String("false"))
            return false;
    }
    // No Type=Application, like a missing or unreadable file, means off.
    return application;
}

void XdgAutostart::setEnabled(bool on) {
    const QString path = entryPath();
    if (!on) {
        QFile file(path);
        // exists() is false for a dangling link, which goes too.
        if ((file.exists() || QFileInfo(path).isSymLink()) && !file.remove())
            throw KorvaError(autostartText("não foi possível apagar %1 (%2)").arg(path, file.errorString()));
        return;
    }
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath() also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        throw KorvaError(autostartText("não foi possível criar a pasta %1").arg(folder));
    const QString entry =
        QStringLiteral("[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=KORVA\n"
                       "Comment=%1\n"
                       "Exec=%2\n"
                       "Icon=br.com.korva.console\n"
                       "Terminal=false\n"
                       "X-GNOME-Autostart-enabled=true\n")
            .arg(autostartText("Console da central de monitoramento"), execValue(m_executable));
    // QSaveFile writes to a link's target: whatever file someone pointed the entry at would be
    // replaced (a dangling link would create its target).
    if (QFileInfo(path).isSymLink())
        throw KorvaError(autostartText("%1 é um link simbólico: a entrada não foi gravada").arg(path));
    // QSaveFile writes a temporary file and replaces the entry only at commit(), so a failure
    // leaves the previous entry as it was; failures to open, write or commit report errorString().
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(entry.toUtf8()) < 0 || !file.commit())
        throw KorvaError(autostartText("não foi possível gravar %1 (%2)").arg(path, file.errorString()));
}

} // namespace korva
