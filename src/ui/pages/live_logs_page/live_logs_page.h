#pragma once

#include "shell/page.h"
#include "shell/route_params.h"

#include <QCoroTask>

#include <nlohmann/json.hpp>

class QStackedWidget;

namespace korva {

class RecordListView;
struct RecordRow;

// "Auditoria / Logs": the latest entries of the back end's audit trail, read-only.
class LiveLogsPage : public Page {
    Q_OBJECT
public:
    LiveLogsPage(UiContext& context, const RouteParams& params, QWidget* parent = nullptr);
    ~LiveLogsPage() override;

    void refresh() override;

    bool isLoading() const { return m_loading; }
    RecordListView* lista() const { return m_lista; }

    // Title `acao`; subtitle "criado_em | operador_nome", a line break, `detalhe`.
    static RecordRow rowFor(const nlohmann::json& registro, qint64 id);

private:
    QCoro::Task<> _load();
    void render();

    bool m_loading = true;
    int m_geracao = 0;
    nlohmann::json m_registros = nlohmann::json::array();
    QStackedWidget* m_stack;
    QWidget* m_carregando;
    RecordListView* m_lista;
};

} // namespace korva
