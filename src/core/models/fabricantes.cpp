/*
 * Holds the fixed table of manufacturers, maps free text to one of its keys or to the default, and
 * maps keys to labels. formatMacAddress separately reduces typed text to a colon-separated MAC
 * address.
 */
#include "models/fabricantes.h"

namespace korva {

QString Fabricantes::padrao() {
    return QStringLiteral("intelbras");
}

const QList<Fabricantes::Entry>& Fabricantes::entries() {
    static const QList<Entry> table = {
        {QStringLiteral("intelbras"), QStringLiteral("Intelbras")},
        {QStringLiteral("jfl"), QStringLiteral("JFL")},
    };
    return table;
}

QString Fabricantes::normalize(const QString& text) {
    // " JFL " becomes "jfl", a known key; "xyz" is not in the table, so the default comes back.
    const QString key = text.trimmed().toLower();
    for (const Entry& entry : entries()) {
        if (entry.key == key)
            return key;
    }
    return padrao();
}

QString Fabricantes::label(const QString& key) {
    for (const Entry& entry : entries()) {
        if (entry.key == key)
            return entry.label;
    }
    return key;
}

QString formatMacAddress(const QString& text) {
    constexpr int kDigits = 12;
    QString digits;
    digits.reserve(kDigits);
    // Code points, not UTF-16 units: a surrogate pair is one character that is not a digit.
    for (const char32_t c : text.toUcs4()) {
        const bool hex = (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F');
        if (!hex)
            continue;
        // Here c is a hexadecimal digit within ASCII, so narrowing it to char16_t keeps it whole.
        digits.append(QChar(char16_t(c)).toUpper());
        if (digits.size() == kDigits)
            break;
    }
    QString result;
    // Twelve digits plus five colons: 17 characters at most.
    result.reserve(kDigits + kDigits / 2 - 1);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && i % 2 == 0)
            result.append(u':');
        result.append(digits.at(i));
    }
    return result;
}

} // namespace korva
