/*
 * Tests for OperadorPermissoes: the fixed module table, decoding a received permission object into
 * a Set, encoding a Set as an ordered payload, and how OperadorModel::canAccess applies the
 * result. A decoded or encoded permission list always covers the sixteen table keys in table
 * order, whatever order or subset the input had, and keys outside the table are dropped. In the
 * decode cases only a JSON true allows a listed module, while false, null, text and numbers deny
 * it, and a missing key stays allowed. Input that is neither an object nor null throws
 * DecodeError.
 */
#include "config/operador_permissoes.h"
#include "errors.h"
#include "models/api_models.h"

#include <QTest>

using namespace korva;
using nlohmann::json;

namespace {

// Converts through toStdString, so the JSON is read as UTF-8; malformed text throws nlohmann's own
// parse error, not DecodeError.
json parse(const QString& text) {
    return json::parse(text.toStdString());
}

// Collects keys in the order entries() yields them, so comparing against kTableOrder checks order
// as well as membership.
QStringList keysOf(const OperadorPermissoes::Set& set) {
    QStringList keys;
    for (const auto& entry : set.entries())
        keys.append(entry.first);
    return keys;
}

// The expected table: sixteen keys, indexed 0 to 15; moduleTable's label checks use indexes 1, 8,
// 9 and 15 of this order.
const QStringList kTableOrder = {
    QStringLiteral("dashboard"),     QStringLiteral("fila"),         QStringLiteral("espera"),
    QStringLiteral("ocorrencias"),   QStringLiteral("eventos"),      QStringLiteral("conexoes"),
    QStringLiteral("clientes"),      QStringLiteral("mapa"),         QStringLiteral("centrais_armadas"),
    QStringLiteral("cameras"),       QStringLiteral("ordens"),       QStringLiteral("relatorios"),
    QStringLiteral("estatisticas"),  QStringLiteral("notificacoes"), QStringLiteral("logs"),
    QStringLiteral("configuracoes"),
};

} // namespace

class TestOperadorPermissoes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Checks that modules() lists exactly the table keys in order, spot-checks four labels, and
    // checks that defaults() has the same keys with every one allowed.
    void moduleTable() {
        const QList<OperadorPermissoes::Modulo> modules = OperadorPermissoes::modules();
        QStringList keys;
        for (const auto& m : modules)
            keys.append(m.key);
        QCOMPARE(keys, kTableOrder);
        QCOMPARE(modules.at(1).label, QStringLiteral("Fila de ocorrências"));
        QCOMPARE(modules.at(8).label, QStringLiteral("Centrais armadas"));
        QCOMPARE(modules.at(9).label, QStringLiteral("Câmeras"));
        QCOMPARE(modules.at(15).label, QStringLiteral("Configurações"));

        const OperadorPermissoes::Set defaults = OperadorPermissoes::defaults();
        QCOMPARE(keysOf(defaults), kTableOrder);
        QCOMPARE(defaults.countAllowed(), OperadorPermissoes::kModuleCount);
    }

    // Each row pairs a permissoes JSON text with the table keys expected to be denied; every other
    // table key must decode as allowed.
    void fromJson_data() {
        QTest::addColumn<QString>("permissoes");
        QTest::addColumn<QStringList>("denied");
        // "null" parses to a JSON null, standing for an absent field: nothing is denied.
        QTest::newRow("absent") << "null" << QStringList{};
        QTest::newRow("empty object") << "{}" << QStringList{};
        QTest::newRow("mapa false") << R"({"mapa": false})" << QStringList{QStringLiteral("mapa")};
        QTest::newRow("mapa null") << R"({"mapa": null})" << QStringList{QStringLiteral("mapa")};
        // The text "true" denies just as "false" does, and so do 0 and 1 below: only a real JSON
        // boolean true allows.
        QTest::newRow("mapa text false") << R"({"mapa": "false"})" << QStringList{QStringLiteral("mapa")};
        QTest::newRow("mapa text true") << R"({"mapa": "true"})" << QStringList{QStringLiteral("mapa")};
        QTest::newRow("mapa 0") << R"({"mapa": 0})" << QStringList{QStringLiteral("mapa")};
        QTest::newRow("mapa 1") << R"({"mapa": 1})" << QStringList{QStringLiteral("mapa")};
        QTest::newRow("mapa true") << R"({"mapa": true})" << QStringList{};
        // Keys are matched case-sensitively, so "Mapa" is ignored like the unknown "outra".
        QTest::newRow("unknown keys ignored") << R"({"outra": false, "Mapa": false})" << QStringList{};
        // The input lists logs before dashboard; the decoded Set must still follow table order,
        // which fromJson checks through keysOf.
        QTest::newRow("several, server order")
            << R"({"logs": false, "dashboard": false, "fila": true})"
            << QStringList{QStringLiteral("dashboard"), QStringLiteral("logs")};
    }
    // For every table key value() must hold a value, so a key missing from the JSON still comes
    // out as an explicit true rather than an empty optional.
    void fromJson() {
        QFETCH(QString, permissoes);
        QFETCH(QStringList, denied);
        const OperadorPermissoes::Set set = OperadorPermissoes::fromJson(parse(permissoes));
        QCOMPARE(keysOf(set), kTableOrder);
        for (const QString& key : kTableOrder)
            QCOMPARE(set.value(key), std::optional<bool>(!denied.contains(key)));
    }

    // Array, string, boolean and number inputs must each throw DecodeError; null is not listed
    // here because the "absent" row decodes it to all allowed. The input text is the failure
    // message, naming the failing case.
    void fromJsonRefusesNonObjects() {
        for (const char* text : {"[]", "\"mapa\"", "true", "0"}) {
            bool threw = false;
            try {
                OperadorPermissoes::fromJson(json::parse(text));
            } catch (const DecodeError&) {
                threw = true;
            }
            QVERIFY2(threw, text);
        }
    }

    // Rows build a Set from empty with set(key, false): falseKeys are table keys, extraKeys are
    // not, and denied is what the payload must mark false.
    void toPayload_data() {
        QTest::addColumn<QStringList>("falseKeys");
        QTest::addColumn<QStringList>("extraKeys"); // keys outside the table, set to false
        QTest::addColumn<QStringList>("denied");
        QTest::newRow("empty set") << QStringList{} << QStringList{} << QStringList{};
        QTest::newRow("logs false") << QStringList{QStringLiteral("logs")} << QStringList{}
                                    << QStringList{QStringLiteral("logs")};
        QTest::newRow("outside keys dropped")
            << QStringList{} << QStringList{QStringLiteral("outra")} << QStringList{};
        // The keys are set last-first; the payload must still come out in table order.
        QTest::newRow("built out of order")
            << QStringList{QStringLiteral("configuracoes"), QStringLiteral("dashboard")} << QStringList{}
            << QStringList{QStringLiteral("dashboard"), QStringLiteral("configuracoes")};
    }
    // A Set starting empty must encode to all sixteen table keys, each a JSON boolean, false only
    // for the denied keys, and in table order; extra keys must be dropped.
    void toPayload() {
        QFETCH(QStringList, falseKeys);
        QFETCH(QStringList, extraKeys);
        QFETCH(QStringList, denied);
        OperadorPermissoes::Set set;
        for (const QString& key : falseKeys)
            set.set(key, false);
        for (const QString& key : extraKeys)
            set.set(key, false);
        // ordered_json keeps insertion order, so items() walks the keys in the order toPayload
        // inserted them, which the last check compares with the table.
        const nlohmann::ordered_json payload = OperadorPermissoes::toPayload(set);
        QStringList keys;
        for (const auto& [key, value] : payload.items()) {
            keys.append(QString::fromStdString(key));
            QVERIFY(value.is_boolean());
            QCOMPARE(value.get<bool>(), !denied.contains(QString::fromStdString(key)));
        }
        QCOMPARE(keys, kTableOrder);
    }

    // The exact compact dump: dump() with no indent writes no spaces, and every table key appears
    // even though only logs was set.
    void payloadWireOrderIsTheTableOrder() {
        OperadorPermissoes::Set set;
        set.set(QStringLiteral("logs"), false);
        QCOMPARE(
            QString::fromStdString(OperadorPermissoes::toPayload(set).dump()),
            QStringLiteral(R"({"dashboard":true,"fila":true,"espera":true,"ocorrencias":true,)"
                           R"("eventos":true,"conexoes":true,"clientes":true,"mapa":true,)"
                           R"("centrais_armadas":true,"cameras":true,"ordens":true,"relatorios":true,)"
                           R"("estatisticas":true,"notificacoes":true,"logs":false,"configuracoes":true})"));
    }

    // mapa false and logs 1 both deny and outra is dropped, so 16 - 2 = 14 modules stay allowed;
    // encoding that Set and decoding the payload again must give an equal Set.
    void roundTrip() {
        const json received = parse(QStringLiteral(R"({"mapa": false, "logs": 1, "outra": false})"));
        const OperadorPermissoes::Set set = OperadorPermissoes::fromJson(received);
        QCOMPARE(set.countAllowed(), OperadorPermissoes::kModuleCount - 2);
        QCOMPARE(OperadorPermissoes::fromJson(json(OperadorPermissoes::toPayload(set))), set);
    }

    // Each row is the inside of an operator object; canAccess wraps it in braces before decoding.
    void canAccess_data() {
        QTest::addColumn<QString>("operador");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("allowed");
        const QString base = QStringLiteral(R"("id": 1, "login": "ana", "nome": "Ana")");
        // With no permissoes field, or a null one, every module is allowed.
        QTest::newRow("no permissoes") << base << "mapa" << true;
        QTest::newRow("permissoes null")
            << base + QStringLiteral(R"(, "permissoes": null)") << "mapa" << true;
        QTest::newRow("mapa denied") << base + QStringLiteral(R"(, "permissoes": {"mapa": false})") << "mapa"
                                     << false;
        QTest::newRow("others still allowed")
            << base + QStringLiteral(R"(, "permissoes": {"mapa": false})") << "dashboard" << true;
        QTest::newRow("mapa as text")
            << base + QStringLiteral(R"(, "permissoes": {"mapa": "true"})") << "mapa" << false;
        // admin true allows a denied module, while super_admin true on its own does not.
        QTest::newRow("admin bypasses")
            << base + QStringLiteral(R"(, "admin": true, "permissoes": {"mapa": false})") << "mapa" << true;
        QTest::newRow("super admin alone does not bypass")
            << base + QStringLiteral(R"(, "super_admin": true, "permissoes": {"mapa": false})") << "mapa"
            << false;
        // A key missing from the table is allowed even when permissoes denies others.
        QTest::newRow("key outside the table")
            << base + QStringLiteral(R"(, "permissoes": {"mapa": false})") << "usuarios" << true;
    }
    void canAccess() {
        QFETCH(QString, operador);
        QFETCH(QString, key);
        QFETCH(bool, allowed);
        const OperadorModel me = OperadorModel::fromJson(parse(u'{' + operador + u'}'));
        QCOMPARE(me.canAccess(key), allowed);
    }
};

QTEST_GUILESS_MAIN(TestOperadorPermissoes)
#include "test_operador_permissoes.moc"
