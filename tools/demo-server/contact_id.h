#pragma once

#include <QString>

namespace korva::demo {

// The Contact ID event codes the demo panels report, with their Portuguese texts.
class ContactId {
public:
    struct Codigo {
        const char* cid;       // qualifier + code, e.g. "1130"
        const char* descricao; // "Disparo de alarme (intrusão)"
        const char* tipo;      // occurrence type it opens, or nullptr
        bool porZona;          // the zone field names a zone (else a user or nothing)
    };

    static const Codigo* procurar(const QString& cid);
    static bool abreOcorrencia(const QString& cid);
    // "Disparo de alarme (intrusão) — Sala", "Arme pelo usuário 03", ...
    static QString descrever(const QString& cid, int zona, const QString& nomeZona);
    // Occurrence level and priority by type: panic, duress and fire need attention first.
    static QString nivelDoTipo(const QString& tipo);
    static int prioridadeDoTipo(const QString& tipo);
    // The report that stands for an occurrence of this type ("1130" for "disparo").
    static QString cidDoTipo(const QString& tipo);

    static constexpr const char* kIntrusao = "1130";
    static constexpr const char* kPanico = "1120";
    static constexpr const char* kIncendio = "1110";
    static constexpr const char* kCoacao = "1121";
    static constexpr const char* kArme = "3401";
    static constexpr const char* kDesarme = "1401";
    static constexpr const char* kTeste = "1602";
    static constexpr const char* kFaltaAc = "1301";
    static constexpr const char* kRetornoAc = "3301";
    static constexpr const char* kRestauroZona = "3130";
    static constexpr const char* kBateriaBaixa = "1302";
    static constexpr const char* kFalhaComunicacao = "1350";
};

} // namespace korva::demo
