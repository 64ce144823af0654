/*
 * Holds references to the store and clock and forwards pushes, session ends and audit lines. Until
 * setPush or setEncerrarSessoes is called, the matching calls do nothing.
 */
#include "demo_context.h"

#include "api_request.h"
#include "demo_clock.h"
#include "demo_store.h"

namespace korva::demo {

DemoContext::DemoContext(DemoStore& store, DemoClock& clock)
    : m_store(store)
    , m_clock(clock) {}

qint64 DemoContext::agora() const {
    return m_clock.agoraMs();
}

void DemoContext::push(const Tenant& empresa, const QString& kind, const nlohmann::json& payload) const {
    if (m_push)
        m_push(empresa.id, kind, payload);
}

void DemoContext::encerrarSessoes(qint64 operadorId, qint64 manterSessao) const {
    if (m_encerrar)
        m_encerrar(operadorId, manterSessao);
}

void DemoContext::auditar(const ApiRequest& req, const QString& acao, const QString& detalhe) {
    auditar(*req.empresa, req.operador, acao, detalhe);
}

void DemoContext::auditar(Tenant& empresa, const Operador* op, const QString& acao, const QString& detalhe) {
    // Each audit line takes the store's next id and the clock's shifted time, so after avancar its
    // time is in the demo's future, not the real one.
    empresa.auditar(m_store.nextId(), op, acao, detalhe, agora());
}

} // namespace korva::demo
