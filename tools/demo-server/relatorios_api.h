#pragma once

#include "router.h"

#include <QDate>
#include <QString>

#include <optional>

namespace korva::demo {

class DemoContext;
class QueryReader;

// /relatorios/{ocorrencias,eventos,tma}: reports as CSV, JSON or PDF.
class RelatoriosApi {
public:
    explicit RelatoriosApi(DemoContext& ctx);
    void registerRoutes(Router& router);

private:
    struct Filtro {
        QString formato;
        qint64 limit = 500;
        std::optional<QDate> de, ate;
        QString codigoConta, status, tipo, fabricante, codigoCid;
        qint64 deMs = 0; // period as instants, open ends when not given
        qint64 ateMs = 0;
        bool noPeriodo(qint64 ms) const { return (deMs == 0 || ms >= deMs) && (ateMs == 0 || ms < ateMs); }
        QStringList descricao() const; // "Período: ...", "Conta: ..." for the PDF header
    };

    ApiReply ocorrencias(ApiRequest& req);
    ApiReply eventos(ApiRequest& req);
    ApiReply tma(ApiRequest& req);

    // Reads the common query; on a refusal the answer to send.
    std::optional<ApiReply> lerFiltro(ApiRequest& req, const QStringList& formatos, qint64 limiteMaximo,
                                      Filtro* filtro) const;
    ApiReply arquivo(QByteArray corpo, const QByteArray& contentType, const QString& nome) const;

    DemoContext& m_ctx;
};

} // namespace korva::demo
