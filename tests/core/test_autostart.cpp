// "Iniciar com o computador" on Linux, for real: the XDG autostart entry in a temporary
// XDG_CONFIG_HOME, written, read back, removed or switched off by hand. And the Windows Run value's
// logic, on a settings file standing in for the registry.
#include "errors.h"
#include "platform/run_key_autostart.h"
#include "platform/xdg_autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace korva;

namespace {
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}
} // namespace

class TestAutostart : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        m_config = std::make_unique<QTemporaryDir>();
        QVERIFY(m_config->isValid());
        qputenv("XDG_CONFIG_HOME", m_config->path().toUtf8());
    }

    void entryFollowsTheSwitch() {
        const QString program = QStringLiteral("/opt/KORVA 2/bin/korva");
        XdgAutostart autostart(program);
        const QString entry = m_config->filePath(QStringLiteral("autostart/korva.desktop"));
        QCOMPARE(XdgAutostart::entryPath(), entry);
        QVERIFY(!autostart.isEnabled());

        // On: a valid entry (the autostart folder is made) that starts this very program.
        autostart.setEnabled(true);
        QVERIFY(autostart.isEnabled());
        const QByteArray text = readAll(entry);
        QVERIFY(text.startsWith("[Desktop Entry]\n"));
        for (const QByteArray& line :
             {QByteArray("Type=Application"), QByteArray("Name=KORVA"),
              QByteArray("Exec=\"/opt/KORVA 2/bin/korva\""), QByteArray("X-GNOME-Autostart-enabled=true")})
            QVERIFY2(text.split('\n').contains(line), line.constData());
        const QString validate = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        if (!validate.isEmpty()) {
            QProcess check;
            check.start(validate, {entry});
            QVERIFY(check.waitForFinished(10000));
            QVERIFY2(check.exitCode() == 0, check.readAllStandardOutput().constData());
        }

        // Switched off outside the console: read as off.
        writeAll(entry, text + "Hidden=true\n");
        QVERIFY(!autostart.isEnabled());
        writeAll(entry, QByteArray(text).replace("X-GNOME-Autostart-enabled=true",
                                                 "X-GNOME-Autostart-enabled=false"));
        QVERIFY(!autostart.isEnabled());
        // A key of another group does not count.
        writeAll(entry, text + "[Desktop Action extra]\nName=X\nHidden=true\n");
        QVERIFY(autostart.isEnabled());
        // On again: the entry is ours again, and on.
        writeAll(entry, text + "Hidden=true\n");
        autostart.setEnabled(true);
        QVERIFY(autostart.isEnabled());

        // Removed by hand: off.
        QVERIFY(QFile::remove(entry));
        QVERIFY(!autostart.isEnabled());

        // Off removes the entry (and is quiet when there is none).
        autostart.setEnabled(true);
        autostart.setEnabled(false);
        QVERIFY(!QFile::exists(entry));
        QVERIFY(!autostart.isEnabled());
        autostart.setEnabled(false);
    }

    // Without XDG_CONFIG_HOME (or a relative one): ~/.config.
    void defaultFolder() {
        qunsetenv("XDG_CONFIG_HOME");
        QCOMPARE(XdgAutostart::entryPath(),
                 QDir::homePath() + QStringLiteral("/.config/autostart/korva.desktop"));
        qputenv("XDG_CONFIG_HOME", "relative/config");
        QCOMPARE(XdgAutostart::entryPath(),
                 QDir::homePath() + QStringLiteral("/.config/autostart/korva.desktop"));
    }

    void refusedWriteIsAnError() {
        // A file where the autostart folder should be.
        writeAll(m_config->filePath(QStringLiteral("autostart")), "not a folder");
        XdgAutostart autostart(QStringLiteral("/usr/bin/korva"));
        try {
            autostart.setEnabled(true);
            QFAIL("no error");
        } catch (const KorvaError& error) {
            QVERIFY2(error.message().contains(m_config->filePath(QStringLiteral("autostart"))),
                     qPrintable(error.message()));
        }
        QVERIFY(!autostart.isEnabled());
    }

    // The entry is a link (to a file of the user's, or to nothing yet): switching on is refused and
    // neither the link nor its target changes; switching off removes only the link.
    void symlinkEntryIsNotWrittenThrough_data() {
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("to an existing file") << true;
        QTest::newRow("dangling") << false;
    }
    void symlinkEntryIsNotWrittenThrough() {
        QFETCH(bool, targetExists);
        const QString entry = m_config->filePath(QStringLiteral("autostart/korva.desktop"));
        const QString target = m_config->filePath(QStringLiteral("bashrc"));
        QVERIFY(QDir().mkpath(m_config->filePath(QStringLiteral("autostart"))));
        if (targetExists)
            writeAll(target, "export PATH=/usr/bin\n");
        QVERIFY(QFile::link(target, entry));
        XdgAutostart autostart(QStringLiteral("/usr/bin/korva"));
        try {
            autostart.setEnabled(true);
            QFAIL("no error");
        } catch (const KorvaError& error) {
            QVERIFY2(error.message().contains(entry), qPrintable(error.message()));
        }
        QCOMPARE(QFileInfo(entry).symLinkTarget(), target);
        QCOMPARE(QFile::exists(target), targetExists);
        if (targetExists)
            QCOMPARE(readAll(target), QByteArray("export PATH=/usr/bin\n"));

        autostart.setEnabled(false);
        QVERIFY(!QFileInfo(entry).isSymLink());
        QCOMPARE(QFile::exists(target), targetExists);
    }

    // Windows' Run value. Here QSettings' native format is a file named after the key, in a
    // temporary folder: the rules of the value, not the registry itself.
    void windowsRunValue() {
        QTemporaryDir folder;
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder.path()));
        const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
        const QString run = QString::fromLatin1(RunKeyAutostart::kRunKey);
        const QString approved = QString::fromLatin1(RunKeyAutostart::kApprovedKey);

        RunKeyAutostart autostart(QStringLiteral("C:/Program Files/KORVA/korva.exe"));
        QVERIFY(!autostart.isEnabled());
        autostart.setEnabled(true);
        QVERIFY(autostart.isEnabled());
        QCOMPARE(QSettings(run, QSettings::NativeFormat).value(QStringLiteral("KORVA")).toString(),
                 QStringLiteral("\"C:/Program Files/KORVA/korva.exe\""));

        // Switched off in the Task Manager: off; switching on clears that.
        QSettings(approved, QSettings::NativeFormat)
            .setValue(QStringLiteral("KORVA"), QByteArray("\x03\0\0\0\0\0\0\0\0\0\0\0", 12));
        QVERIFY(!autostart.isEnabled());
        autostart.setEnabled(true);
        QVERIFY(autostart.isEnabled());

        autostart.setEnabled(false);
        QVERIFY(!autostart.isEnabled());
        QVERIFY(!QSettings(run, QSettings::NativeFormat).contains(QStringLiteral("KORVA")));
    }

    void execQuoting_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/usr/bin/korva"
                               << "\"/usr/bin/korva\"";
        QTest::newRow("space") << "/opt/KORVA 2/korva"
                               << "\"/opt/KORVA 2/korva\"";
        // Reserved characters take a backslash, which the string escapes double.
        QTest::newRow("dollar and quote") << "/home/a$b/\"x\"/korva"
                                          << "\"/home/a\\\\$b/\\\\\"x\\\\\"/korva\"";
        QTest::newRow("backslash") << "/home/a\\b/korva"
                                   << "\"/home/a\\\\\\\\b/korva\"";
        QTest::newRow("percent is not a field code") << "/srv/100%/korva"
                                                     << "\"/srv/100%%/korva\"";
    }
    void execQuoting() {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        QCOMPARE(XdgAutostart::execValue(program), exec);
    }

private:
    std::unique_ptr<QTemporaryDir> m_config;
};

QTEST_GUILESS_MAIN(TestAutostart)
#include "test_autostart.moc"
