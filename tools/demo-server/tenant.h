#pragma once

#include "cliente.h"
#include "conexao.h"
#include "configuracao.h"
#include "evento.h"
#include "ocorrencia.h"
#include "operador.h"
#include "ordem_servico.h"
#include "registro_auditoria.h"

#include <QHash>
#include <QString>

#include <deque>
#include <vector>

namespace korva::demo {

// One company (tenant) with everything that belongs to it. Operators are kept in a deque so that
// pointers handed out stay valid while records are added; the other records are looked up per
// request and never held across one.
struct Tenant {
    qint64 id = 0;
    QString slug;
    QString nome;
    QString email;
    std::deque<Operador> operadores;

    std::deque<Cliente> clientes;
    std::vector<Evento> eventos; // oldest first
    std::deque<Ocorrencia> ocorrencias;
    std::deque<Conexao> conexoes;
    std::deque<IpBloqueado> bloqueados;
    std::deque<OrdemServico> ordens;
    std::deque<RegistroAuditoria> auditoria; // oldest first, bounded
    Configuracao config;

    Operador* operadorPorLogin(const QString& login);
    Operador* operadorPorId(qint64 id);
    Cliente* clientePorId(qint64 id);
    Cliente* clientePorConta(const QString& codigoConta, const QString& fabricante);
    Ocorrencia* ocorrenciaPorId(qint64 id);
    Conexao* conexaoPorId(qint64 id);
    Conexao* conexaoDoCliente(qint64 clienteId);
    const Conexao* conexaoDoCliente(qint64 clienteId) const;
    OrdemServico* ordemPorId(qint64 id);
    const Evento* eventoPorId(qint64 id) const;
    // The occurrence a new alarm of this client joins: one that is still open or on hold.
    Ocorrencia* ocorrenciaPendenteDoCliente(qint64 clienteId);

    // Client by id for one answer that names many clients.
    QHash<qint64, const Cliente*> indiceClientes() const;

    void auditar(qint64 registroId, const Operador* op, const QString& acao, const QString& detalhe,
                 qint64 quando);
    static constexpr std::size_t kMaxAuditoria = 5000;
};

} // namespace korva::demo
