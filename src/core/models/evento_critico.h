#pragma once

#include <QString>

#include <nlohmann/json.hpp>

namespace korva {

// Fire, smoke, combustion, panic or duress: by Contact ID code or by words in the description
// (any case, with or without accents). Throws DecodeError when `descricao` is present but not a text.
bool isEventoCritico(const nlohmann::json& event);

// What the event lists mark in red: panic or fire named in the description (any case, with or
// without accents). Narrower than the alert's test: codes and duress are not marked.
bool isDescricaoCritica(const QString& descricao);

} // namespace korva
