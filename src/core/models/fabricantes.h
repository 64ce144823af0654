#pragma once

#include <QList>
#include <QString>

namespace korva {

// The alarm-panel manufacturers the console knows, in the order they are offered. The key is what
// the client record stores; the label is what the operator reads.
class Fabricantes {
public:
    struct Entry {
        QString key;
        QString label;
    };

    // The default everywhere a manufacturer is missing or unknown.
    static QString padrao();
    static const QList<Entry>& entries();
    // The key a stored or typed text stands for: trimmed, lower case, the default when unknown.
    static QString normalize(const QString& text);
    // The label of a key; an unknown key comes back as given.
    static QString label(const QString& key);
};

// Reduces any text to a MAC address as it is typed or pasted: the first 12 hexadecimal digits, in
// upper case, in pairs joined by colons ("AA:BB:C" for five digits). Everything else is dropped, so a
// deleted colon comes back and only deleting a digit shortens the address.
QString formatMacAddress(const QString& text);

} // namespace korva
