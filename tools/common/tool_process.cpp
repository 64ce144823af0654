/*
 * Prepares the surroundings of a tool run. User folders are sent into a temporary directory
 * through HOME and the XDG variables, Qt's messages are filtered through a chained handler, and
 * positive integer options are read from the command line.
 */
#include "tool_process.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

namespace korva::tools {

void usePrivateUserFolders(const QTemporaryDir& home) {
    const QString root = home.path();
    qputenv("HOME", root.toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (root + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CACHE_HOME", (root + QStringLiteral("/.cache")).toUtf8());
    const QString runtime = root + QStringLiteral("/runtime");
    // The runtime folder is created here because the variable is set to it right away; the other
    // folders are only named.
    QDir().mkpath(runtime);
    // Owner-only (0700): Qt checks the permissions of XDG_RUNTIME_DIR and warns when others may
    // read it.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
}

namespace {
// The handler that was installed before ours; every message that is not filtered goes on to it.
QtMessageHandler g_toolMessages = nullptr;
void withoutDialogWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (!message.contains(u"propagateSizeHints"))
        g_toolMessages(type, context, message);
}
} // namespace

void hideOffscreenDialogWarnings() {
    g_toolMessages = qInstallMessageHandler(withoutDialogWarnings);
}

bool positiveOption(const QCommandLineParser& parser, const QString& name, int* out) {
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    *out = parser.value(name).toInt(&ok);
    return ok && *out > 0;
}

} // namespace korva::tools
