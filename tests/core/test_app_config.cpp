/*
 * Table-driven checks of the configuration helpers: how a server-supplied file name is reduced to
 * a plain name to save under, which tile and base addresses are accepted, how a server origin and
 * its notification socket address are derived, how base-address text is split into host, scheme
 * and port, and how the default base address reads the environment. Each `_data` slot fills rows
 * that QTest feeds, one at a time, to the slot of the same name through QFETCH. Two tests set
 * environment variables around single calls and clear them again, so later tests see them unset.
 */
#include "config/app_config.h"
#include "services/saved_files.h"

#include <QTest>

using korva::AppConfig;
using namespace Qt::StringLiterals;

// QTEST_GUILESS_MAIN runs these private slots in declaration order. A column added in a `_data`
// slot must be fetched under the same name and type in its partner slot.
class TestAppConfig : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A file name from the server becomes a plain name to save under, whatever it holds.
    void safeFileNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        // The row name only labels a failure. A name with nothing to strip, including its accented
        // letters and inner space, comes back unchanged.
        QTest::newRow("plain") << u"laudo técnico.pdf"_s << u"laudo técnico.pdf"_s;
        // Only the last path component survives. The parent steps go, but the leading dot of the
        // final name stays.
        QTest::newRow("relative path") << u"../../.bashrc"_s << u".bashrc"_s;
        QTest::newRow("absolute path") << u"/etc/passwd"_s << u"passwd"_s;
        // Backslash counts as a separator as well as slash, so drive paths and share paths both
        // end at their last component.
        QTest::newRow("windows path") << u"C:\\Windows\\system32\\x.dll"_s << u"x.dll"_s;
        QTest::newRow("UNC path") << u"\\\\198.51.100.7\\s\\a.png"_s << u"a.png"_s;
        // The invisible direction-override character is removed, not replaced, so the parts on
        // either side join up.
        QTest::newRow("right-to-left override") << u"laudo\u202Efdp.exe"_s << u"laudofdp.exe"_s;
        QTest::newRow("control characters") << u"a\u0000b\u0007c\n.txt"_s << u"abc.txt"_s;
        // Each reserved character is removed, and the letters between them stay in order.
        QTest::newRow("reserved characters") << u"a<b>c:d\"e|f?g*.txt"_s << u"abcdefg.txt"_s;
        // Trailing dots and spaces are stripped repeatedly, five characters here, until the
        // extension ends the name.
        QTest::newRow("trailing dots and spaces") << u"fatura.pdf. . "_s << u"fatura.pdf"_s;
        // A bare device name gets a leading underscore. The match ignores case, as the lower-case
        // name with an extension in the next row shows.
        QTest::newRow("device name") << u"CON"_s << u"_CON"_s;
        QTest::newRow("device name with an extension") << u"nul.txt"_s << u"_nul.txt"_s;
        // Only an exact device word before the extension counts. A longer word that merely begins
        // with one is left as it is.
        QTest::newRow("a device-like word") << u"console.txt"_s << u"console.txt"_s;
        // When stripping leaves nothing, and for empty input, the fixed name anexo is returned.
        QTest::newRow("nothing left") << u"../.."_s << u"anexo"_s;
        QTest::newRow("empty") << QString() << u"anexo"_s;
        // A 304-character name is cut in its stem to 176 letters. With .pdf the result is 180
        // characters and still keeps its extension.
        QTest::newRow("very long keeps its extension")
            << QString(300, u'a') + u".pdf"_s << QString(176, u'a') + u".pdf"_s;
    }
    void safeFileNames() {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        QCOMPARE(korva::safeFileName(name), safe);
    }

    // A tile template passes over https on any host, and over plain http only on loopback or
    // localhost. It never passes with file, ftp or no scheme. The {z}/{x}/{y} placeholders are
    // part of the text checked.
    void tileAddresses_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << u"https://tile.openstreetmap.org/{z}/{x}/{y}.png"_s << true;
        QTest::newRow("http on loopback") << u"http://127.0.0.1:8081/{z}/{x}/{y}.png"_s << true;
        QTest::newRow("http on localhost") << u"http://localhost/{z}/{x}/{y}.png"_s << true;
        QTest::newRow("http elsewhere") << u"http://tiles.example.com/{z}/{x}/{y}.png"_s << false;
        QTest::newRow("file") << u"file:///C:/tiles/{z}/{x}/{y}.png"_s << false;
        // A file address that names a host is refused just like a local file path.
        QTest::newRow("UNC as file") << u"file://198.51.100.7/s/{z}/{x}/{y}.png"_s << false;
        QTest::newRow("ftp") << u"ftp://tiles.example.com/{z}/{x}/{y}.png"_s << false;
        QTest::newRow("no scheme") << u"tiles.example.com/{z}/{x}/{y}.png"_s << false;
    }
    void tileAddresses() {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(AppConfig::tileUrlAllowed(url), allowed);
    }

    // Plain http only on this computer, unless allowed explicitly.
    void insecureBaseUrls_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowedByEnv");
        QTest::addColumn<bool>("refused");
        QTest::newRow("https") << u"https://api.central.com.br"_s << false << false;
        QTest::newRow("http on loopback") << u"http://127.0.0.1:8000"_s << false << false;
        QTest::newRow("http on ::1") << u"http://[::1]:8000"_s << false << false;
        QTest::newRow("http elsewhere") << u"http://192.0.2.10:8000"_s << false << true;
        QTest::newRow("http elsewhere, allowed") << u"http://192.0.2.10:8000"_s << true << false;
    }
    void insecureBaseUrls() {
        QFETCH(QString, url);
        QFETCH(bool, allowedByEnv);
        QFETCH(bool, refused);
        // The variable is set only for rows that ask for it. It is cleared right after the call,
        // before any QCOMPARE can leave the slot early, so a failing row cannot leave it set for
        // the next row.
        if (allowedByEnv)
            qputenv("KORVA_ALLOW_HTTP", "1");
        const std::optional<QString> reason = AppConfig::insecureBaseUrlReason(url);
        qunsetenv("KORVA_ALLOW_HTTP");
        QCOMPARE(reason.has_value(), refused);
        // Every refusal must name the exact setting that lifts it.
        if (reason)
            QVERIFY(reason->contains(u"KORVA_ALLOW_HTTP=1"_s));
    }

    // The origin lowercases the host and drops the trailing slash and the port. So 8443 vanishes,
    // and ports 8000 and 8001 give one origin, while a different scheme or host still gives a
    // different origin.
    void originsNameTheServer() {
        QCOMPARE(AppConfig::originOf(u"https://API.central.com.br:8443/"_s), u"https://api.central.com.br"_s);
        QCOMPARE(AppConfig::originOf(u"http://127.0.0.1:8000"_s),
                 AppConfig::originOf(u"http://127.0.0.1:8001"_s));
        QVERIFY(AppConfig::originOf(u"https://a.com.br"_s) != AppConfig::originOf(u"http://a.com.br"_s));
        QVERIFY(AppConfig::originOf(u"https://a.com.br"_s) != AppConfig::originOf(u"https://b.com.br"_s));
    }

    // Only names whose last extension is a document, text or image type pass, in any letter case.
    // A final .exe after .pdf, shortcuts, pages, json, scripts and names without an extension do
    // not.
    void onlyDocumentsAndImagesAreOpened() {
        for (const char* name : {"a.pdf", "b.PNG", "c.jpg", "d.jpeg", "e.txt", "f.csv"})
            QVERIFY2(korva::openableAfterSave(QString::fromLatin1(name)), name);
        for (const char* name : {"a.exe", "b.pdf.exe", "c.lnk", "d.html", "e.json", "f", "g.bat"})
            QVERIFY2(!korva::openableAfterSave(QString::fromLatin1(name)), name);
    }

    // https becomes wss and http becomes ws, and the host and any non-default port are kept. Path,
    // query and fragment are dropped, and the path is always /ws/notifications.
    void wsUrlFromBase_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("expected");
        QTest::newRow("https default port") << "https://h.example"
                                            << "wss://h.example/ws/notifications";
        QTest::newRow("http explicit port") << "http://h.example:8080"
                                            << "ws://h.example:8080/ws/notifications";
        QTest::newRow("https port and path dropped") << "https://h.example:8443/api"
                                                     << "wss://h.example:8443/ws/notifications";
        // A port is left out only when it is the default for the base's own scheme: 443 with
        // https, 80 with http.
        QTest::newRow("https 443 omitted") << "https://h.example:443"
                                           << "wss://h.example/ws/notifications";
        QTest::newRow("http 443 kept") << "http://h.example:443"
                                       << "ws://h.example:443/ws/notifications";
        QTest::newRow("http 80 omitted") << "http://h.example:80"
                                         << "ws://h.example/ws/notifications";
        QTest::newRow("query and fragment dropped") << "http://127.0.0.1:9000/x?y=1#z"
                                                    << "ws://127.0.0.1:9000/ws/notifications";
        // The scheme is matched regardless of case and written back in lower case.
        QTest::newRow("scheme in capitals") << "HTTPS://h.example"
                                            << "wss://h.example/ws/notifications";
        // Found by fuzz_base_url: an IPv6 host lost its brackets, so the port became part of it.
        QTest::newRow("IPv6 host keeps its brackets") << "http://[::1]:8000"
                                                      << "ws://[::1]:8000/ws/notifications";
    }
    void wsUrlFromBase() {
        QFETCH(QString, base);
        QFETCH(QString, expected);
        QCOMPARE(AppConfig::wsUrlFromBase(base), expected);
    }

    void parseBaseUrl_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("https");
        QTest::addColumn<int>("port");
        QTest::newRow("http default") << "http://h.example"
                                      << "h.example" << false << 80;
        QTest::newRow("https default") << "https://h.example"
                                       << "h.example" << true << 443;
        QTest::newRow("https explicit") << "https://h.example:8443/api"
                                        << "h.example" << true << 8443;
        // An explicit 443 keeps plain http, so the port does not decide the scheme.
        QTest::newRow("http explicit 443") << "http://h.example:443"
                                           << "h.example" << false << 443;
        // Text that does not parse (here a space in the host and a port above 65535) and empty
        // text both give the fallback host over http on port 8080.
        const QString fallback = AppConfig::fallbackServerAddress();
        QTest::newRow("unparsable") << "http://exa mple:99999" << fallback << false << 8080;
        QTest::newRow("empty") << "" << fallback << false << 8080;
    }
    void parseBaseUrl() {
        QFETCH(QString, text);
        QFETCH(QString, host);
        QFETCH(bool, https);
        QFETCH(int, port);
        const AppConfig::ParsedBaseUrl parsed = AppConfig::parseBaseUrl(text);
        QCOMPARE(parsed.host, host);
        QCOMPARE(parsed.https, https);
        QCOMPARE(parsed.port, port);
    }

    // Only the shape is checked: four dot-separated parts, each a whole number from 0 to 255.
    void fallbackIsAnIpv4Literal() {
        const QStringList parts = AppConfig::fallbackServerAddress().split(u'.');
        QCOMPARE(parts.size(), 4);
        for (const QString& part : parts) {
            bool ok = false;
            const int value = part.toInt(&ok);
            QVERIFY(ok && value >= 0 && value <= 255);
        }
    }

    // An empty KORVA_BASE_URL counts as unset and yields a built-in https address without a
    // trailing slash. A set value is trimmed of surrounding spaces.
    void defaultBaseUrlFollowsEnvironment() {
        qputenv("KORVA_BASE_URL", "");
        const QString builtIn = AppConfig::defaultBaseUrl();
        QVERIFY(builtIn.startsWith(u"https://"));
        QVERIFY(!builtIn.endsWith(u'/'));
        qputenv("KORVA_BASE_URL", " http://127.0.0.1:8000 ");
        QCOMPARE(AppConfig::defaultBaseUrl(), QStringLiteral("http://127.0.0.1:8000"));
        qunsetenv("KORVA_BASE_URL");
        QCOMPARE(AppConfig::defaultBaseUrl(), builtIn);
    }
};

QTEST_GUILESS_MAIN(TestAppConfig)
#include "test_app_config.moc"
