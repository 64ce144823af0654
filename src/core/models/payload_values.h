#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// Reading the loosely typed values of real-time and push messages.
namespace korva::payload {

// A member of an object, or null when the object has no such member (or is not an object).
const nlohmann::json& member(const nlohmann::json& object, const char* key);
// The text form of a value: a text as it is, nothing for null, any other value written out.
QString textForm(const nlohmann::json& value);
// A text member; none when absent, null or of another type.
std::optional<QString> optionalText(const nlohmann::json& object, const char* key);
// A text member, or empty when absent, null or of another type.
QString text(const nlohmann::json& object, const char* key);
// An occurrence id: a JSON integer, or a decimal text; none otherwise.
std::optional<qint64> idFrom(const nlohmann::json& value);

} // namespace korva::payload
