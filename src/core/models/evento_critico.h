#pragma once

#include <nlohmann/json.hpp>

namespace korva {

// Fire, smoke, combustion, panic or duress: by Contact ID code or by words in the description
// (any case, with or without accents). Throws DecodeError when `descricao` is present but not a text.
bool isEventoCritico(const nlohmann::json& event);

} // namespace korva
