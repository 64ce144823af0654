/*
 * Turns operator-typed text into JSON request values. Each helper trims white space first, so text
 * of spaces alone counts as empty (null, an absent key) or as no number.
 */
#include "app_state/request_body.h"

namespace korva::body {

std::string trimmed(const QString& text) {
    return text.trimmed().toStdString();
}

nlohmann::json textOrNull(const QString& text) {
    const QString value = text.trimmed();
    return value.isEmpty() ? nlohmann::json(nullptr) : nlohmann::json(value.toStdString());
}

void putIfNotEmpty(nlohmann::json& object, const char* key, const QString& text) {
    const QString value = text.trimmed();
    if (!value.isEmpty())
        object[key] = value.toStdString();
}

int integerOr(const QString& text, int fallback) {
    bool ok = false;
    // toInt reports failure for text like "12a", for an empty string and for values outside int's
    // range; each of these gives the fallback.
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : fallback;
}

} // namespace korva::body
