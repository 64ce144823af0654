#include "modulos_rotas.h"

namespace korva::demo {

std::vector<Router::ModuleRule> modulosDasRotas() {
    // A route belongs to the side-menu entry whose screens call it, so an operator reaches through
    // the API what the console would show him and nothing more. Where a screen reads a route of
    // another module, that route also accepts the screen's module:
    // - "fila", "espera" and "ocorrencias" all open occurrence screens; the occurrence screen shows
    //   its client's data, contacts and connection;
    // - the dashboard lists the latest events (GET /eventos, not the search);
    // - the queue reads the attention time and the statistics screen the counters from GET /dashboard;
    // - the new service order form and the cameras screen pick a client from GET /clientes, and the
    //   cameras screen lists a client's cameras.
    // /config is read by the occurrence screen (the default hold time) and the configuration screen;
    // /comunicacao/config, read or written, the changes to operators and the writes of /config are
    // for administrators, which their handlers check. Every operator reads the operator list (the
    // operators screen shows it to all, its editing controls to administrators).
    const Modulos ocorrencia = {"fila", "espera", "ocorrencias"};
    const Modulos clienteNaOcorrencia = {"clientes", "fila", "espera", "ocorrencias"};
    return {
        {{}, QStringLiteral("/auth/**"), {}},
        {{}, QStringLiteral("/empresas/**"), {}},
        {{}, QStringLiteral("/config/**"), {}},
        {"GET", QStringLiteral("/config"), {"configuracoes", "fila", "espera", "ocorrencias"}},
        {{}, QStringLiteral("/comunicacao/**"), {}},
        {{}, QStringLiteral("/operadores/**"), {}},
        {{}, QStringLiteral("/dashboard"), {"dashboard", "estatisticas", "fila", "ocorrencias"}},
        {{}, QStringLiteral("/dashboard/estatisticas"), {"estatisticas"}},
        {{}, QStringLiteral("/eventos/**"), {"eventos"}},
        {"GET", QStringLiteral("/eventos"), {"eventos", "dashboard"}},
        {{}, QStringLiteral("/conexoes/**"), {"conexoes"}},
        {{}, QStringLiteral("/clientes/**"), {"clientes"}},
        {"GET", QStringLiteral("/clientes"), {"clientes", "ordens", "cameras"}},
        {"GET", QStringLiteral("/clientes/{id}/cameras"), {"clientes", "cameras"}},
        {"GET", QStringLiteral("/clientes/{id}/info"), clienteNaOcorrencia},
        {"GET", QStringLiteral("/clientes/{id}/contatos"), clienteNaOcorrencia},
        {"GET", QStringLiteral("/clientes/{id}/conexao"), clienteNaOcorrencia},
        {{}, QStringLiteral("/clientes/mapa/**"), {"mapa"}},
        {{}, QStringLiteral("/centrais/**"), {"centrais_armadas"}},
        {{}, QStringLiteral("/ocorrencias/**"), ocorrencia},
        {{}, QStringLiteral("/ordens-servico/**"), {"ordens"}},
        {{}, QStringLiteral("/relatorios/**"), {"relatorios"}},
        {{}, QStringLiteral("/auditoria/**"), {"logs"}},
    };
}

} // namespace korva::demo
