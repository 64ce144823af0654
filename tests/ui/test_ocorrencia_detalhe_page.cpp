// Occurrence detail: loading, lock, conclusion and the client, events and history tabs.
#include "shell/page.h"
#include "shell_fixture.h"

#include <QtTest>

using namespace korva;
using namespace korva::test;

class TestOcorrenciaDetalhePage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { initUiTestCase(); }
    void opens();
};

void TestOcorrenciaDetalhePage::opens() {
    ShellFixture shell;
    shell.login(1);
    QCOMPARE(shell.go(QStringLiteral("/ocorrenciaDetalhe?id=1"))->objectName(), QStringLiteral("OcorrenciaDetalhePage"));
}

QTEST_MAIN(TestOcorrenciaDetalhePage)
#include "test_ocorrencia_detalhe_page.moc"
