// korva-demo-server: the demo back end on loopback, with the demo logins printed at start.

#include "demo_server.h"

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QSslCertificate>
#include <QSslKey>
#include <QTextStream>

#include <cstdio>

using korva::demo::DemoOptions;
using korva::demo::DemoServer;

namespace {

// An option that is absent succeeds and leaves *out at its default. A present value must parse as
// an integer within [min, max], both ends included, or the call fails without writing; "--port
// 70000" and "--port abc" both fail.
bool readInt(const QCommandLineParser& parser, const QString& name, qint64 min, qint64 max, qint64* out) {
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    const qint64 value = parser.value(name).toLongLong(&ok);
    if (!ok || value < min || value > max)
        return false;
    *out = value;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // PDF reports draw text, which needs Qt's GUI side; the server shows no window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("korva-demo-server"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Back end de demonstração do console KORVA."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("host"), QStringLiteral("Endereço de escuta (padrão 127.0.0.1)."),
                      QStringLiteral("endereço"), QStringLiteral("127.0.0.1")});
    parser.addOption({QStringLiteral("port"), QStringLiteral("Porta (padrão 8000; 0 escolhe uma livre)."),
                      QStringLiteral("porta"), QStringLiteral("8000")});
    parser.addOption({QStringLiteral("seed"), QStringLiteral("Semente dos dados de demonstração (padrão 1)."),
                      QStringLiteral("n")});
    parser.addOption({QStringLiteral("access-ttl"),
                      QStringLiteral("Validade do token de acesso, em segundos (padrão 900)."),
                      QStringLiteral("segundos")});
    parser.addOption({QStringLiteral("refresh-ttl"),
                      QStringLiteral("Validade do token de renovação, em segundos (padrão 7 dias)."),
                      QStringLiteral("segundos")});
    parser.addOption(
        {QStringLiteral("alarm-interval"),
         QStringLiteral("Gera um evento de central por empresa a cada N segundos (padrão 0: nenhum)."),
         QStringLiteral("segundos")});
    parser.addOption({QStringLiteral("scale"),
                      QStringLiteral("Multiplica clientes, conexões e eventos de demonstração (padrão 1)."),
                      QStringLiteral("n")});
    parser.addOption(
        {QStringLiteral("operators"),
         QStringLiteral("Acrescenta N operadores de turno (turno01…) à primeira empresa (padrão 0)."),
         QStringLiteral("n")});
    parser.addOption({QStringLiteral("tls-cert"),
                      QStringLiteral("Serve https:// e wss:// com este certificado (PEM; a cadeia depois do "
                                     "certificado do servidor)."),
                      QStringLiteral("arquivo")});
    parser.addOption({QStringLiteral("tls-key"), QStringLiteral("Chave privada do certificado (PEM)."),
                      QStringLiteral("arquivo")});
    parser.process(app);

    // Defaults come from DemoOptions, so an option left unset keeps the library's value. Port and
    // alarm interval start at their option defaults of 8000 and 0.
    DemoOptions options;
    qint64 port = 8000;
    qint64 seed = qint64(options.seed);
    qint64 accessTtl = options.accessTtlSeconds;
    qint64 refreshTtl = options.refreshTtlSeconds;
    qint64 alarmInterval = 0;
    qint64 scale = options.scale;
    qint64 operators = 0;
    // Evaluation stops at the first invalid option. Bad arguments exit with 2, while a failed
    // listen exits with 1.
    if (!readInt(parser, QStringLiteral("port"), 0, 65535, &port) ||
        !readInt(parser, QStringLiteral("seed"), 0, std::numeric_limits<qint64>::max(), &seed) ||
        !readInt(parser, QStringLiteral("access-ttl"), 1, 365LL * 24 * 3600, &accessTtl) ||
        !readInt(parser, QStringLiteral("refresh-ttl"), 1, 365LL * 24 * 3600, &refreshTtl) ||
        !readInt(parser, QStringLiteral("alarm-interval"), 0, 24 * 3600, &alarmInterval) ||
        !readInt(parser, QStringLiteral("scale"), 1, 1000, &scale) ||
        !readInt(parser, QStringLiteral("operators"), 0, 99, &operators)) {
        err << "Valor inválido em --port, --seed, --access-ttl, --refresh-ttl, --alarm-interval, "
               "--scale ou --operators.\n";
        return 2;
    }
    // The ranges above keep every narrowing to int in range. The largest TTL is 31,536,000 s, and
    // the largest alarm interval, 86,400 s, becomes 86,400,000 ms.
    options.seed = quint64(seed);
    options.accessTtlSeconds = int(accessTtl);
    options.refreshTtlSeconds = int(refreshTtl);
    options.alarmIntervalMs = int(alarmInterval * 1000);
    options.scale = int(scale);
    options.shiftOperators = int(operators);

    // Both options or neither; one alone is refused before any file is read.
    if (parser.isSet(QStringLiteral("tls-cert")) != parser.isSet(QStringLiteral("tls-key"))) {
        err << "--tls-cert e --tls-key vão juntos.\n";
        return 2;
    }
    if (parser.isSet(QStringLiteral("tls-cert"))) {
        // Reads the whole file; on an open failure it prints the path and the reason, and main
        // exits with 2.
        const auto readPem = [&err](const QString& path, QByteArray* into) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                err << "Não foi possível ler " << path << ": " << file.errorString() << '\n';
                return false;
            }
            *into = file.readAll();
            return true;
        };
        if (!readPem(parser.value(QStringLiteral("tls-cert")), &options.tlsCertificatePem) ||
            !readPem(parser.value(QStringLiteral("tls-key")), &options.tlsKeyPem))
            return 2;
        // Requires at least one parsable certificate and a key that loads as either RSA or EC; a
        // key of any other algorithm is refused.
        if (QSslCertificate::fromData(options.tlsCertificatePem).isEmpty() ||
            (QSslKey(options.tlsKeyPem, QSsl::Rsa).isNull() &&
             QSslKey(options.tlsKeyPem, QSsl::Ec).isNull())) {
            err << "O certificado ou a chave TLS não está em PEM válido.\n";
            return 2;
        }
    }

    // QHostAddress parses only numeric literals, so "localhost" is mapped to the IPv4 loopback by
    // hand. Any other name yields a null address and exit code 2.
    const QString hostText = parser.value(QStringLiteral("host"));
    const QHostAddress host =
        hostText == u"localhost" ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(hostText);
    if (host.isNull()) {
        err << "Endereço inválido em --host: " << hostText << '\n';
        return 2;
    }

    DemoServer server(options);
    // A result of 0 is taken as failure. With --port 0 the server picks a free port, which the URL
    // printed below shows.
    if (server.listen(host, quint16(port)) == 0) {
        err << "Não foi possível escutar em " << hostText << ':' << port << ".\n";
        return 1;
    }

    out << "KORVA — back end de demonstração\n"
        << "URL base: " << server.baseUrl() << '\n'
        << "Controles de teste: /_sim/ (somente loopback), cabeçalho X-Sim-Key: " << server.simKey() << '\n';
    if (alarmInterval > 0)
        out << "Eventos de central simulados a cada " << alarmInterval << " s por empresa.\n";
    if (scale > 1)
        out << "Escala dos dados: " << scale << "x.\n";
    if (!host.isLoopback())
        out << "Atenção: escutando fora do loopback (" << hostText << ").\n";
    out << "\nEmpresas e logins de demonstração:\n";
    // leftJustified pads each column to its width but does not cut longer text, so a long value
    // pushes the following columns right.
    const auto row = [&out](const QString& a, const QString& b, const QString& c, const QString& d) {
        out << "  " << a.leftJustified(20) << b.leftJustified(12) << c.leftJustified(18) << d << '\n';
    };
    row(QStringLiteral("empresa"), QStringLiteral("login"), QStringLiteral("senha"), QStringLiteral("papel"));
    for (const auto& login : server.demoLogins())
        row(login.empresaSlug, login.login, login.senha, login.papel);
    out << Qt::endl;

    // One line per answer; never the query or headers, which may carry tokens.
    QObject::connect(&server, &DemoServer::requestHandled, &server,
                     [&out](const QByteArray& method, const QString& path, int status) {
                         // Qt::endl flushes after each request, so the log is visible at once even
                         // when stdout is a pipe.
                         out << QString::fromLatin1(method) << ' ' << path << " → " << status << Qt::endl;
                     });
    // Runs the event loop; the server, and with it the pushes and alarms, lives only while this
    // call lasts.
    return app.exec();
}
