/*
 * Lookups over one company's records. Most of them scan a container from the front and return a
 * pointer into it, or null when nothing fits. eventoPorId tries a binary search first, because
 * events are kept oldest first. auditar appends to the bounded audit trail.
 */
#include "tenant.h"

#include <algorithm>

namespace korva::demo {

namespace {

// Returns the first item with that id, so a later item with a duplicate id is never found. auto*
// keeps the constness of the container.
template <typename Container> auto* porId(Container& items, qint64 id) {
    auto it = std::find_if(items.begin(), items.end(), [id](const auto& item) { return item.id == id; });
    return it == items.end() ? nullptr : &*it;
}

} // namespace

Operador* Tenant::operadorPorLogin(const QString& login) {
    for (auto& op : operadores) {
        if (op.login == login)
            return &op;
    }
    return nullptr;
}

Operador* Tenant::operadorPorId(qint64 operadorId) {
    return porId(operadores, operadorId);
}

Cliente* Tenant::clientePorId(qint64 clienteId) {
    return porId(clientes, clienteId);
}

// Both fields must match: the same account code under another manufacturer is a different client.
Cliente* Tenant::clientePorConta(const QString& codigoConta, const QString& fabricante) {
    for (auto& c : clientes) {
        if (c.codigoConta == codigoConta && c.fabricante == fabricante)
            return &c;
    }
    return nullptr;
}

Ocorrencia* Tenant::ocorrenciaPorId(qint64 ocorrenciaId) {
    return porId(ocorrencias, ocorrenciaId);
}

Conexao* Tenant::conexaoPorId(qint64 conexaoId) {
    return porId(conexoes, conexaoId);
}

// Returns the first connection of the client; any later one for the same client is never reached
// here.
Conexao* Tenant::conexaoDoCliente(qint64 clienteId) {
    for (auto& c : conexoes) {
        if (c.clienteId == clienteId)
            return &c;
    }
    return nullptr;
}

const Conexao* Tenant::conexaoDoCliente(qint64 clienteId) const {
    for (const auto& c : conexoes) {
        if (c.clienteId == clienteId)
            return &c;
    }
    return nullptr;
}

OrdemServico* Tenant::ordemPorId(qint64 ordemId) {
    return porId(ordens, ordemId);
}

const Evento* Tenant::eventoPorId(qint64 eventoId) const {
    // Ids grow with time, and the events are kept oldest first.
    const auto it = std::lower_bound(eventos.begin(), eventos.end(), eventoId,
                                     [](const Evento& e, qint64 v) { return e.id < v; });
    // lower_bound finds the first event whose id is not below the one asked for. If that event is
    // not the one, the linear scan below still finds an event that sits out of order.
    if (it != eventos.end() && it->id == eventoId)
        return &*it;
    const auto found = std::find_if(eventos.begin(), eventos.end(),
                                    [eventoId](const Evento& e) { return e.id == eventoId; });
    return found == eventos.end() ? nullptr : &*found;
}

Ocorrencia* Tenant::ocorrenciaPendenteDoCliente(qint64 clienteId) {
    // Scanning from the back returns the newest unresolved occurrence of the client.
    for (auto it = ocorrencias.rbegin(); it != ocorrencias.rend(); ++it) {
        if (it->clienteId == clienteId && !it->resolvida())
            return &*it;
    }
    return nullptr;
}

QHash<qint64, const Cliente*> Tenant::indiceClientes() const {
    QHash<qint64, const Cliente*> index;
    // The values are pointers into clientes.
    index.reserve(qsizetype(clientes.size()));
    for (const Cliente& c : clientes)
        index.insert(c.id, &c);
    return index;
}

void Tenant::auditar(qint64 registroId, const Operador* op, const QString& acao, const QString& detalhe,
                     qint64 quando) {
    // Without an operator, the entry is recorded with id 0 and the name "Sistema".
    auditoria.push_back(RegistroAuditoria{registroId, acao, detalhe, op ? op->id : 0,
                                          op ? op->nome : QStringLiteral("Sistema"), quando});
    // The oldest entries are dropped so that at most kMaxAuditoria (5000) remain.
    while (auditoria.size() > kMaxAuditoria)
        auditoria.pop_front();
}

} // namespace korva::demo
