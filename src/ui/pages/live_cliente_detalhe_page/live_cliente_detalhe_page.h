#pragma once

#include "models/api_models.h"
#include "pages/live_cliente_detalhe_page/cliente_itens_tab.h"
#include "shell/page.h"
#include "shell/route_params.h"

#include <QCoroTask>
#include <QMap>

#include <optional>

class QLabel;
class QStackedLayout;
class QTabWidget;
class QToolButton;

namespace korva {

class ClienteCentralTab;
class ClienteDadosTab;

// One monitored client in seven tabs: "Dados", "Central", then sectors, zones, users, contacts
// and cameras. Every change made from a tab reloads the whole client; the selected tab stays.
class LiveClienteDetalhePage : public Page {
    Q_OBJECT
public:
    LiveClienteDetalhePage(UiContext& context, const RouteParams& params, QWidget* parent = nullptr);
    ~LiveClienteDetalhePage() override;

    void refresh() override;
    // Kept as it is: a rebuild would drop what the operator typed in the forms.
    void themeChanged() override { update(); }

    bool isLoading() const { return m_loading; }
    const std::optional<ClienteModel>& cliente() const { return m_cliente; }
    QTabWidget* abas() const { return m_abas; }
    ClienteDadosTab* dadosTab() const { return m_dados; }
    ClienteCentralTab* centralTab() const { return m_central; }
    ClienteItensTab* itensTab(cliente_itens::Tipo tipo) const { return m_itens.value(tipo); }

    // The client and its five lists, one after the other; a failing step stops the rest.
    QCoro::Task<> load();

private:
    void render();
    void montarCentral();
    QCoro::Task<> salvarDados();
    QCoro::Task<> excluirCliente();
    QCoro::Task<> editarItem(cliente_itens::Tipo tipo, std::optional<qint64> itemId);
    QCoro::Task<> excluirItem(cliente_itens::Tipo tipo, qint64 itemId);

    const std::optional<int> m_id;
    bool m_loading = true;
    quint64 m_loadGeneration = 0;
    std::optional<ClienteModel> m_cliente;

    QStackedLayout* m_stack;
    QWidget* m_carregando;
    QWidget* m_ausente;
    QTabWidget* m_abas;
    QToolButton* m_atualizar;
    ClienteDadosTab* m_dados;
    ClienteCentralTab* m_central = nullptr;
    QMap<cliente_itens::Tipo, ClienteItensTab*> m_itens;
};

} // namespace korva
