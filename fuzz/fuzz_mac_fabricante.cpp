// The MAC formatter and the manufacturer key: whatever is typed or pasted, the result has their form.
#include "fuzz_text_rules.h"
#include "models/fabricantes.h"

using korva::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = korva::fuzz::inputText(data, size);

    const QString mac = korva::formatMacAddress(text);
    // 17 characters is 12 hexadecimal digits plus the 5 colons between the 6 pairs.
    require(mac.size() <= 17, "a MAC address has at most 12 digits in 6 pairs", text);
    for (qsizetype i = 0; i < mac.size(); ++i) {
        const QChar c = mac[i];
        // Colons sit at indexes 2, 5, 8, 11 and 14 (every third place), so lower-case hex digits
        // must come out upper-cased.
        const bool colonPlace = i % 3 == 2;
        require(colonPlace ? c == u':' : (c.isDigit() || (c >= u'A' && c <= u'F')),
                "digits in upper case in pairs, colons between them", text);
    }
    // A result such as "AA:" would pass the position check above, so the trailing colon needs this
    // separate rule.
    require(!mac.endsWith(u':'), "no colon after the last digit", text);
    require(korva::formatMacAddress(mac) == mac, "formatting a formatted address changes nothing", text);

    const QString key = korva::Fabricantes::normalize(text);
    // Any text, including empty or unknown text, must map to one of the table's keys.
    bool known = false;
    for (const auto& entry : korva::Fabricantes::entries())
        known = known || entry.key == key;
    require(known, "normalize gives a known manufacturer key", text);
    require(korva::Fabricantes::normalize(key) == key, "a key normalizes to itself", text);
    return 0;
}
