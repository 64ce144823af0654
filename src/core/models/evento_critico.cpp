/*
 * Decides whether an event is critical in two ways: the codigo_cid member, read in text form,
 * against a fixed list of codes, and the description, composed and lower-cased, searched for words
 * with and without accents. isEventoCritico takes the raw event and checks the description's type
 * first. isDescricaoCritica takes an already decoded text and uses only the panic and fire words.
 */
#include "models/evento_critico.h"

#include "errors.h"
#include "models/payload_values.h"

#include <QString>

#include <algorithm>
#include <array>

namespace korva {

bool isEventoCritico(const nlohmann::json& event) {
    static const std::array<QString, 5> codes = {QStringLiteral("110"), QStringLiteral("111"),
                                                 QStringLiteral("112"), QStringLiteral("120"),
                                                 QStringLiteral("121")};
    static const std::array<QString, 6> words = {QStringLiteral("pânico"),   QStringLiteral("panico"),
                                                 QStringLiteral("incêndio"), QStringLiteral("incendio"),
                                                 QStringLiteral("coação"),   QStringLiteral("coacao")};

    const nlohmann::json& descricao = payload::member(event, "descricao");
    // The type is checked before the code test, so a description that is not a text throws even
    // when the code alone would have matched.
    if (!descricao.is_null() && !descricao.is_string())
        throw DecodeError(QStringLiteral("evento.descricao: esperado texto"));

    // textForm gives a numeric code as its JSON text, so 110 sent as a number matches "110". An
    // absent or null code becomes an empty text, which matches no entry.
    const QString codigo = payload::textForm(payload::member(event, "codigo_cid"));
    if (std::find(codes.begin(), codes.end(), codigo) != codes.end())
        return true;
    // Composed form first, so an accent sent as a separate combining mark still matches.
    const QString text = payload::textForm(descricao).normalized(QString::NormalizationForm_C).toLower();
    return std::any_of(words.begin(), words.end(),
                       [&text](const QString& word) { return text.contains(word); });
}

bool isDescricaoCritica(const QString& descricao) {
    static const std::array<QString, 4> words = {QStringLiteral("pânico"), QStringLiteral("panico"),
                                                 QStringLiteral("incêndio"), QStringLiteral("incendio")};
    const QString text = descricao.normalized(QString::NormalizationForm_C).toLower();
    return std::any_of(words.begin(), words.end(),
                       [&text](const QString& word) { return text.contains(word); });
}

} // namespace korva
