// Placeholder: the operators screen tests are being written.
#include <QtTest>
class TestOperadoresPage : public QObject {
    Q_OBJECT
};
QTEST_MAIN(TestOperadoresPage)
#include "test_operadores_page.moc"
