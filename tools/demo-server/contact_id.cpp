/*
 * Looks up Contact ID codes in a fixed table of twelve entries. From an entry it derives an
 * event's text, whether the code opens an occurrence, and which code stands for an occurrence
 * type. The level and priority of a type depend only on the type string, not on the table.
 */
#include "contact_id.h"

#include <array>

namespace korva::demo {

namespace {

// Order matters to cidDoTipo, which returns the first entry of a type: "panico" belongs to both
// panic and duress, so "1120" is the one returned.
constexpr std::array<ContactId::Codigo, 12> kCodigos = {{
    {ContactId::kIntrusao, "Disparo de alarme (intrusão)", "disparo", true},
    {ContactId::kPanico, "Pânico", "panico", false},
    {ContactId::kIncendio, "Incêndio", "incendio", true},
    {ContactId::kCoacao, "Coação (pânico silencioso)", "panico", false},
    {ContactId::kArme, "Arme pelo usuário", nullptr, false},
    {ContactId::kDesarme, "Desarme pelo usuário", nullptr, false},
    {ContactId::kTeste, "Teste periódico", nullptr, false},
    {ContactId::kFaltaAc, "Falta de energia AC", nullptr, false},
    {ContactId::kRetornoAc, "Energia AC restabelecida", nullptr, false},
    {ContactId::kRestauroZona, "Restauração de zona", nullptr, true},
    {ContactId::kBateriaBaixa, "Bateria baixa", nullptr, false},
    {ContactId::kFalhaComunicacao, "Falha de comunicação", "desconexao", false},
}};

} // namespace

const ContactId::Codigo* ContactId::procurar(const QString& cid) {
    for (const Codigo& c : kCodigos) {
        if (cid == QLatin1String(c.cid))
            return &c;
    }
    return nullptr;
}

// True only for a code in the table whose entry names a type: "1350" opens "desconexao", while
// "3401" opens nothing, and so does an unknown code.
bool ContactId::abreOcorrencia(const QString& cid) {
    const Codigo* c = procurar(cid);
    return c && c->tipo;
}

QString ContactId::descrever(const QString& cid, int zona, const QString& nomeZona) {
    const Codigo* c = procurar(cid);
    if (!c)
        return QStringLiteral("Evento %1").arg(cid);
    QString texto = QString::fromUtf8(c->descricao);
    // Zone codes add the zone's name, or its number padded to three digits (zone 7 gives " — zona
    // 007"). Arm and disarm add the user number padded to two digits, and only when it is above 0.
    if (c->porZona) {
        texto += nomeZona.isEmpty() ? QStringLiteral(" — zona %1").arg(zona, 3, 10, QLatin1Char('0'))
                                    : QStringLiteral(" — ") + nomeZona;
    } else if ((cid == QLatin1String(kArme) || cid == QLatin1String(kDesarme)) && zona > 0) {
        texto += QStringLiteral(" %1").arg(zona, 2, 10, QLatin1Char('0'));
    }
    return texto;
}

// Only "disparo" and "desconexao" are "normal"; every other type, unknown ones included, is
// "atencao".
QString ContactId::nivelDoTipo(const QString& tipo) {
    return tipo == u"disparo" || tipo == u"desconexao" ? QStringLiteral("normal") : QStringLiteral("atencao");
}

int ContactId::prioridadeDoTipo(const QString& tipo) {
    if (tipo == u"incendio" || tipo == u"panico")
        return 3;
    if (tipo == u"disparo")
        return 2;
    return 1;
}

QString ContactId::cidDoTipo(const QString& tipo) {
    for (const Codigo& c : kCodigos) {
        if (c.tipo && tipo == QLatin1String(c.tipo))
            return QLatin1String(c.cid);
    }
    // A type no table entry names falls back to the intrusion code "1130".
    return QLatin1String(kIntrusao);
}

} // namespace korva::demo
