/*
 * Builds occurrence JSON shaped like the back end's list, so a screen test can serve or compare
 * rows.
 */
#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

namespace korva::test {

// An open occurrence as the back end lists it, created `ageSeconds` before `now`.
inline nlohmann::json ocorrenciaJson(qint64 id, const QString& nome, int ageSeconds, const QDateTime& now,
                                     const nlohmann::json& extra = nlohmann::json::object()) {
    // criado_em is `now` minus `ageSeconds`, written as ISO UTC, so an age of 90 shows 90 s before
    // the test's clock.
    nlohmann::json o = {{"id", id},
                        {"cliente_id", 1},
                        {"cliente_nome", nome.toStdString()},
                        {"codigo_conta", "C" + std::to_string(id)},
                        {"fabricante", "intelbras"},
                        {"tipo", "disparo"},
                        {"status", "aberta"},
                        {"nivel", "normal"},
                        {"setores", {"Sala", "Cozinha"}},
                        {"criado_em", now.addSecs(-ageSeconds).toUTC().toString(Qt::ISODate).toStdString()},
                        {"prioridade", 1}};
    // Keys in `extra` replace the defaults and new keys are added, e.g. {"status": "fechada"}
    // overrides "aberta".
    o.update(extra);
    return o;
}

} // namespace korva::test
