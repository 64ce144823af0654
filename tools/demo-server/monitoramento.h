#pragma once

#include <QString>

#include <nlohmann/json.hpp>

namespace korva::demo {

class DemoContext;
class DemoStore;
struct Cliente;
struct Conexao;
struct Evento;
struct Ocorrencia;
struct Tenant;

// What happens when panels report: events are recorded and pushed, alarms open an occurrence (or join
// the client's pending one), connections change state, and holds run out. The endpoints, the alarm
// simulator and the test controls all go through here so the pushes are the same whoever caused them.
class Monitoramento {
public:
    explicit Monitoramento(DemoContext& ctx);

    struct Relato {
        qint64 eventoId = 0;
        qint64 ocorrenciaId = 0; // 0: no occurrence (not an alarm, or suppressed by the client's flags)
        bool novaOcorrencia = false;
    };
    // A report arriving now. Pushes "event", and "ocorrencia" for a new occurrence or "ativacao"
    // when the alarm joins the client's pending one.
    // `descricao` replaces the standard text of the code (a remote arming says who armed).
    Relato receberEvento(Tenant& empresa, Cliente& cliente, const QString& cid, int zona,
                         const QString& descricao = {});
    // Always a new occurrence with its own report, whatever the client's flags or pending occurrences.
    qint64 abrirOcorrencia(Tenant& empresa, Cliente& cliente, const QString& tipo);
    // Pushes "connection"; a panel that goes offline reports a lost communication.
    void mudarStatusConexao(Tenant& empresa, Conexao& conexao, const QString& status);
    // Holds whose time is up go back to the open list. Returns how many did.
    int expirarEsperas(Tenant& empresa);

    void pushStatus(const Tenant& empresa, const Ocorrencia& o) const;
    void pushTrava(const Tenant& empresa, const Ocorrencia& o) const;
    void pushOcorrencia(const Tenant& empresa, const Ocorrencia& o) const;

    // Record builders, also used by the seed (which pushes nothing).
    static Evento novoEvento(DemoStore& store, const Cliente& cliente, const QString& cid, int zona,
                             qint64 quando, const QString& via);
    static Ocorrencia novaOcorrencia(DemoStore& store, const Cliente& cliente, const Evento& origem,
                                     qint64 quando);
    // Whether the client's flags keep this kind of alarm from opening an occurrence.
    static bool suprimido(const Cliente& cliente, const QString& tipo);

private:
    Evento& registrar(Tenant& empresa, Cliente& cliente, const QString& cid, int zona,
                      const QString& descricao);
    nlohmann::json payloadEvento(const Evento& e) const;

    DemoContext& m_ctx;
};

} // namespace korva::demo
