#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// How the catalogue writes request bodies from what the operator typed.
namespace korva::body {

// Leading and trailing white space removed.
std::string trimmed(const QString& text);
// The trimmed text, or JSON null when it is empty.
nlohmann::json textOrNull(const QString& text);
// Sets `key` to the trimmed text only when that is not empty (otherwise the key stays absent).
void putIfNotEmpty(nlohmann::json& object, const char* key, const QString& text);
// A typed number: the trimmed text read as a decimal integer, `fallback` when it is not one.
int integerOr(const QString& text, int fallback);

} // namespace korva::body
