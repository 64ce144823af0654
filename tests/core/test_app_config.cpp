#include "config/app_config.h"

#include <QTest>

using korva::AppConfig;

class TestAppConfig : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wsUrlFromBase_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("expected");
        QTest::newRow("https default port") << "https://h.example"
                                            << "wss://h.example/ws/notifications";
        QTest::newRow("http explicit port") << "http://h.example:8080"
                                            << "ws://h.example:8080/ws/notifications";
        QTest::newRow("https port and path dropped") << "https://h.example:8443/api"
                                                     << "wss://h.example:8443/ws/notifications";
        QTest::newRow("https 443 omitted") << "https://h.example:443"
                                           << "wss://h.example/ws/notifications";
        QTest::newRow("http 443 kept") << "http://h.example:443"
                                       << "ws://h.example:443/ws/notifications";
        QTest::newRow("http 80 omitted") << "http://h.example:80"
                                         << "ws://h.example/ws/notifications";
        QTest::newRow("query and fragment dropped") << "http://127.0.0.1:9000/x?y=1#z"
                                                    << "ws://127.0.0.1:9000/ws/notifications";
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
        QTest::newRow("http explicit 443") << "http://h.example:443"
                                           << "h.example" << false << 443;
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

    void fallbackIsAnIpv4Literal() {
        const QStringList parts = AppConfig::fallbackServerAddress().split(u'.');
        QCOMPARE(parts.size(), 4);
        for (const QString& part : parts) {
            bool ok = false;
            const int value = part.toInt(&ok);
            QVERIFY(ok && value >= 0 && value <= 255);
        }
    }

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
