#pragma once

#include <QString>

#include <optional>

namespace korva {

// The parameters of one report request. All filters are kept; toQuery() picks those of the kind.
struct RelatorioParams {
    QString tipo =
        QStringLiteral("ocorrencias");       // report kind: ocorrencias, eventos, tma (goes into the path)
    QString formato = QStringLiteral("csv"); // csv, json, pdf
    int limit = 500;
    std::optional<QString> de;  // yyyy-MM-dd
    std::optional<QString> ate; // yyyy-MM-dd
    std::optional<QString> codigo_conta;
    std::optional<QString> status;          // occurrence and TMA reports
    std::optional<QString> tipo_ocorrencia; // the `tipo` filter of occurrence and TMA reports
    std::optional<QString> fabricante;      // event report
    std::optional<QString> codigo_cid;      // event report

    QString toQuery() const;
    // "/relatorios/<kind>?<query>"
    QString path() const;
};

} // namespace korva
