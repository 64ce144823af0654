#pragma once

#include "router.h"

#include <deque>
#include <functional>
#include <optional>

namespace korva::demo {

class BodyReader;
class DemoContext;
class JsonWriter;
struct Cliente;

// The lists under a client: contacts, panel users, zones, sectors and cameras. All five have the
// same list/create/update/delete shape; each kind only says how its body is read and written.
class ClienteItensApi {
public:
    explicit ClienteItensApi(DemoContext& ctx);
    void registerRoutes(Router& router);

    template <typename Item> struct Tipo {
        std::deque<Item> Cliente::*lista;
        QString caminho;   // "contatos-providencia"
        QString nome;      // "Contato": "Contato não encontrado."
        bool feminino;     // "Zona não encontrada."
        QString auditoria; // "contato": "contato_criado"
        // Reads a create (criar) or update body into `item`. Field errors go to the reader; a conflict
        // with the client's other items is answered directly.
        std::function<std::optional<ApiReply>(BodyReader&, const Cliente&, Item&, bool criar)> ler;
        std::function<void(JsonWriter&, const Cliente&, const Item&)> escrever;
        std::function<QString(const Item&)> rotulo;
    };

private:
    template <typename Item> void registrar(Router& router, const Tipo<Item>& tipo);

    DemoContext& m_ctx;
};

} // namespace korva::demo
