#pragma once

#include <QString>

#include <functional>
#include <nlohmann/json.hpp>

namespace korva::demo {

class DemoClock;
class DemoStore;
struct ApiRequest;
struct Operador;
struct Tenant;

// What the endpoint classes share: the data, the clock, the notification sockets and the audit trail.
class DemoContext {
public:
    using PushFn = std::function<void(qint64 empresaId, const QString& kind, const nlohmann::json& payload)>;
    using EncerrarFn = std::function<void(qint64 operadorId, qint64 manterSessao)>;

    DemoContext(DemoStore& store, DemoClock& clock);

    DemoStore& store() { return m_store; }
    DemoClock& clock() { return m_clock; }
    const DemoClock& clock() const { return m_clock; }
    qint64 agora() const;

    // The socket side is set up after the endpoints; until then pushes go nowhere.
    void setPush(PushFn push) { m_push = std::move(push); }
    void push(const Tenant& empresa, const QString& kind, const nlohmann::json& payload) const;

    // Ends every session of an operator: his tokens stop working and his sockets close.
    void setEncerrarSessoes(EncerrarFn encerrar) { m_encerrar = std::move(encerrar); }
    // Ends the operator's sessions, but `manterSessao` (0: all of them).
    void encerrarSessoes(qint64 operadorId, qint64 manterSessao = 0) const;

    // One audit line for a change made by the request's operator in the request's company.
    void auditar(const ApiRequest& req, const QString& acao, const QString& detalhe);
    void auditar(Tenant& empresa, const Operador* op, const QString& acao, const QString& detalhe);

private:
    DemoStore& m_store;
    DemoClock& m_clock;
    PushFn m_push;
    EncerrarFn m_encerrar;
};

} // namespace korva::demo
