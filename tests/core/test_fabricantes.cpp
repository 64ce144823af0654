/*
 * Checks three helpers: Fabricantes::normalize, which maps free text to a manufacturer key; label,
 * which turns a key into a display name; and formatMacAddress, which rebuilds typed text as
 * uppercase colon-separated hex pairs. The _data methods supply rows that QFETCH feeds to the
 * matching test, one run per row.
 */
#include "models/fabricantes.h"

#include <QTest>

using namespace korva;

class TestFabricantes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void normalize_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        // A null string, blank text and an unknown name all fall back to the same key, the
        // default.
        QTest::newRow("empty") << QString() << "intelbras";
        QTest::newRow("spaces and case") << " JFL "
                                         << "jfl";
        QTest::newRow("stored with a capital") << "Intelbras"
                                               << "intelbras";
        QTest::newRow("unknown") << "Paradox"
                                 << "intelbras";
        QTest::newRow("only spaces") << "   "
                                     << "intelbras";
    }
    void normalize() {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QCOMPARE(Fabricantes::normalize(text), key);
    }

    void labels() {
        QCOMPARE(Fabricantes::label(QStringLiteral("jfl")), QStringLiteral("JFL"));
        QCOMPARE(Fabricantes::label(QStringLiteral("intelbras")), QStringLiteral("Intelbras"));
        // Unknown keys come back as given, in their own case.
        QCOMPARE(Fabricantes::label(QStringLiteral("ParaDox")), QStringLiteral("ParaDox"));
        // The default key padrao() is expected to be the first entry listed.
        QCOMPARE(Fabricantes::entries().first().key, Fabricantes::padrao());
    }

    void macAddress_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("one letter") << "a"
                                    << "A";
        QTest::newRow("two letters") << "ab"
                                     << "AB";
        // Digits are paired from the left, so a third digit starts a new group: "abc" gives
        // "AB:C".
        QTest::newRow("three letters") << "abc"
                                       << "AB:C";
        // Dashes are dropped and only the first twelve hex digits are kept, so the seventh pair
        // "11" disappears.
        QTest::newRow("pasted with dashes and a pair too many") << "aa-bb-cc-dd-ee-ff-11"
                                                                << "AA:BB:CC:DD:EE:FF";
        QTest::newRow("14 digits") << "0123456789abcd"
                                   << "01:23:45:67:89:AB";
        // The colon is rebuilt: deleting only it changes nothing.
        QTest::newRow("colon deleted") << "AA:BBCC"
                                       << "AA:BB:CC";
        // Colons are ignored on input, so deleting a digit shifts the rest: the digits AABCC
        // regroup as AA:BC:C.
        QTest::newRow("digit deleted in the middle") << "AA:B:CC"
                                                     << "AA:BC:C";
        // Non-hex letters such as z and g are discarded along with spaces, leaving only "12".
        QTest::newRow("other letters and spaces") << " zz 1g2 "
                                                  << "12";
        // The emoji is removed, and the digits on either side join into one pair.
        QTest::newRow("emoji between digits") << QStringLiteral("a\U0001F600b") << "AB";
        QTest::newRow("empty") << ""
                               << "";
    }
    void macAddress() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QCOMPARE(formatMacAddress(typed), shown);
    }
};

// QTEST_APPLESS_MAIN creates no application object, since the functions tested here need no event
// loop.
QTEST_APPLESS_MAIN(TestFabricantes)
#include "test_fabricantes.moc"
