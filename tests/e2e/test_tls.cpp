// The console over https:// and wss://, as the real back end speaks, with a company's own
// certificate authority trusted through the deployment's extra bundle: a throw-away CA and server
// certificates are made with openssl for each run. A server the console cannot trust stops the
// login with a plain reason, and nothing (no password, no token) goes over that connection.
#include "app_state/app_services.h"
#include "errors.h"
#include "models/relatorio_params.h"
#include "run_task.h"
#include "services/api_client.h"
#include "services/tls_trust.h"
#include "services/websocket_service.h"
#include "shell/page.h"
#include "shell/router.h"
#include "shell_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace korva;
using namespace korva::test;

namespace {

// The pushed alarm is judged by the fake audio output keeping its siren loop running; callers poll
// this through QTRY_VERIFY until the push has arrived.
bool sirenLooping(ShellFixture& shell) {
    return shell.services.fake.audio->sirenLooping();
}

} // namespace

// initTestCase builds one throw-away CA and two server certificates in m_dir once per run; each
// test then starts a ShellFixture serving one of them and decides whether the console trusts the
// CA.
class TestTls : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void trustedCompanyCaCarriesTheWholeFlow();
    void untrustedServerStopsTheLogin_data();
    void untrustedServerStopsTheLogin();
    void caBundleFromTheDeployment();

private:
    void openssl(const QStringList& arguments);
    // A server certificate signed by the test CA for `subjectAltName` (e.g. "IP:127.0.0.1").
    void makeServerCertificate(const QString& name, const QString& subjectAltName);
    demo::DemoOptions serving(const QString& name) const;
    QString path(const QString& file) const { return m_dir.filePath(file); }
    QByteArray read(const QString& file) const;

    // Holds ca.key, ca.pem, the CA serial file and servidor/outro .key, .csr, .ext and .pem; every
    // openssl call runs here, so all file names passed to it are relative.
    QTemporaryDir m_dir;
    // Full path of the openssl executable found on PATH; empty when it is not installed, which
    // fails initTestCase.
    QString m_openssl;
};

void TestTls::openssl(const QStringList& arguments) {
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    process.start(m_openssl, arguments);
    // A 30 second limit per call; on a non-zero exit the failure message is openssl's own standard
    // error.
    QVERIFY2(process.waitForFinished(30000), "openssl did not finish");
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             process.readAllStandardError().constData());
}

QByteArray TestTls::read(const QString& file) const {
    QFile f(path(file));
    // This helper returns a value, and QVERIFY only works in functions returning void, so an
    // unreadable file aborts the whole run instead.
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file));
    return f.readAll();
}

void TestTls::makeServerCertificate(const QString& name, const QString& subjectAltName) {
    // The extension file makes the certificate a non-CA server certificate; its subjectAltName is
    // what the client's host check compares with the address it connects to.
    QFile ext(path(name + QStringLiteral(".ext")));
    QVERIFY(ext.open(QIODevice::WriteOnly));
    ext.write("basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n"
              "extendedKeyUsage=serverAuth\nsubjectAltName=" +
              subjectAltName.toUtf8() + '\n');
    ext.close();
    // Makes an unencrypted P-256 key (-nodes) and a signing request; the common name is the same
    // for every server certificate, so only subjectAltName tells them apart.
    openssl({QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-newkey"), QStringLiteral("ec"),
             QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
             QStringLiteral("-nodes"), QStringLiteral("-keyout"), name + QStringLiteral(".key"),
             QStringLiteral("-out"), name + QStringLiteral(".csr"), QStringLiteral("-subj"),
             QStringLiteral("/CN=servidor de teste")});
    // Signs the request with the test CA; -CAcreateserial writes the serial file on first use, and
    // two days of validity cover one run.
    openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
             name + QStringLiteral(".csr"), QStringLiteral("-CA"), QStringLiteral("ca.pem"),
             QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
             QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
             name + QStringLiteral(".ext"), QStringLiteral("-out"), name + QStringLiteral(".pem")});
}

demo::DemoOptions TestTls::serving(const QString& name) const {
    demo::DemoOptions options;
    options.tlsCertificatePem = read(name + QStringLiteral(".pem"));
    options.tlsKeyPem = read(name + QStringLiteral(".key"));
    return options;
}

void TestTls::initTestCase() {
    initUiTestCase();
    QVERIFY(m_dir.isValid());
    m_openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    QVERIFY2(!m_openssl.isEmpty(), "openssl is needed (scripts/install-deps.sh installs it)");
    // A self-signed CA whose critical basicConstraints and keyCertSign usage let it sign the
    // server certificates below.
    openssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
             QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
             QStringLiteral("-nodes"), QStringLiteral("-keyout"), QStringLiteral("ca.key"),
             QStringLiteral("-out"), QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("2"),
             QStringLiteral("-subj"), QStringLiteral("/CN=Autoridade de teste KORVA"),
             QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
             QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")});
    makeServerCertificate(QStringLiteral("servidor"), QStringLiteral("IP:127.0.0.1"));
    // Signed by the same CA but named for another host, so trusting the CA is not enough for it.
    makeServerCertificate(QStringLiteral("outro"), QStringLiteral("DNS:outro.korva.test"));
}

void TestTls::trustedCompanyCaCarriesTheWholeFlow() {
    ShellFixture shell(serving(QStringLiteral("servidor")));
    QVERIFY(shell.server().baseUrl().startsWith(QStringLiteral("https://")));
    AppServices& app = shell.app();
    // Trust is added before login so the very first handshake already accepts the chain.
    app.api().addCaCertificates(loadCaBundle(path(QStringLiteral("ca.pem"))));

    shell.login(1);
    QVERIFY(app.api().token());
    QTRY_VERIFY(app.ws().socketOpen());
    // Advancing the fake clock past upCheckDelay lets the open socket be reported as connected
    // without waiting in real time.
    shell.services.clock.advance(WebSocketService::upCheckDelay);
    QTRY_VERIFY(app.ws().connected());

    // A pushed alarm arrives over wss:// and sounds.
    const QList<ClienteModel> clientes = runTask(app.fetchClientes());
    QVERIFY(!clientes.isEmpty());
    const qint64 id = shell.server().abrirOcorrencia(QStringLiteral("central-sul"), clientes.first().id);
    QVERIFY(id > 0);
    QTRY_VERIFY(sirenLooping(shell));

    // A report downloads over https://.
    RelatorioParams params;
    params.formato = QStringLiteral("pdf");
    const QByteArray pdf = runTask(app.fetchRelatorioBytes(params));
    QVERIFY(pdf.startsWith("%PDF"));
}

// Two ways to fail: the CA is not trusted at all, or it is trusted but the certificate names
// another host.
void TestTls::untrustedServerStopsTheLogin_data() {
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<bool>("trustCa");
    QTest::addColumn<QString>("error");
    QTest::newRow("authority not trusted")
        << "servidor" << false
        << "Conexão segura recusada: o certificado do servidor não é de uma autoridade confiável.";
    QTest::newRow("certificate of another host")
        << "outro" << true
        << "Conexão segura recusada: o certificado do servidor é de outro endereço. Confira o endereço do "
           "servidor.";
}

void TestTls::untrustedServerStopsTheLogin() {
    QFETCH(QString, certificate);
    QFETCH(bool, trustCa);
    QFETCH(QString, error);
    // The form is filled by hand instead of shell.login so the error shown on the login page can
    // be checked.
    ShellFixture shell(serving(certificate));
    if (trustCa)
        shell.app().api().addCaCertificates(loadCaBundle(path(QStringLiteral("ca.pem"))));

    Page* page = shell.go(QStringLiteral("/loginUsuRioPage"));
    page->findChild<QLineEdit*>(QStringLiteral("loginEmpresa"))->setText(QStringLiteral("central-sul"));
    page->findChild<QLineEdit*>(QStringLiteral("loginUsuario"))->setText(QStringLiteral("admin"));
    page->findChild<QLineEdit*>(QStringLiteral("loginSenha"))->setText(QStringLiteral("sul-admin"));
    auto* entrar = page->findChild<QPushButton*>(QStringLiteral("loginEntrar"));
    QTest::mouseClick(entrar, Qt::LeftButton);

    auto* erro = page->findChild<QLabel*>(QStringLiteral("loginErro"));
    QTRY_VERIFY(erro->isVisible());
    QCOMPARE(erro->text(), error);
    // The button comes back enabled, so the user can try again after the refusal.
    QTRY_VERIFY(entrar->isEnabled());
    QCOMPARE(shell.router().location(), QStringLiteral("/loginUsuRioPage"));
    // The handshake failed before any request: the server saw none, and no session exists.
    QVERIFY(shell.server().requestLog().isEmpty());
    QVERIFY(!shell.app().api().token());
    QVERIFY(!shell.app().ws().socketOpen());
}

void TestTls::caBundleFromTheDeployment() {
    const QList<QSslCertificate> ca = loadCaBundle(path(QStringLiteral("ca.pem")));
    // The bundle file holds exactly the one test CA certificate.
    QCOMPARE(ca.size(), 1);
    QVERIFY(ca.first()
                .subjectInfo(QSslCertificate::CommonName)
                .contains(QStringLiteral("Autoridade de teste KORVA")));
    // A missing file and a file without certificates are refused with their reason.
    const QString missing = path(QStringLiteral("nao-existe.pem"));
    QVERIFY_THROWS_EXCEPTION(KorvaError, loadCaBundle(missing));
    // ca.key holds a private key but no certificate, so it counts as a file without certificates.
    QVERIFY_THROWS_EXCEPTION(KorvaError, loadCaBundle(path(QStringLiteral("ca.key"))));
}

QTEST_MAIN(TestTls)
#include "test_tls.moc"
