#pragma once

#include <QString>

#include <deque>
#include <optional>

namespace korva::demo {

class DemoClock;
class JsonWriter;

// A monitored site with its panel and everything that hangs under it. The panel passwords are kept
// only so the demo can tell whether they are on record; they are never written out.
struct Cliente {
    struct Contato {
        qint64 id = 0;
        QString nome, telefone, ramal, celular, local, email;
        void write(JsonWriter& w) const;
    };
    struct Usuario {
        qint64 id = 0;
        QString codigoUsuario, nome, telefone, celular, palavraChave;
        // Unset for users read from a panel that does not report it: written without the key.
        std::optional<bool> ativo = true;
        void write(JsonWriter& w) const;
    };
    struct Zona {
        qint64 id = 0;
        int numero = 0;
        QString nome, equipamento;
        void write(JsonWriter& w) const;
    };
    struct Setor {
        qint64 id = 0;
        QString nome;
        int zonaInicio = 1;
        int zonaFim = 999;
        void write(JsonWriter& w) const;
    };
    struct Camera {
        qint64 id = 0;
        QString local, equipamento, enderecoIp, configuracoes; // configuracoes: the RTSP address
        bool ativo = true;
        void write(JsonWriter& w, qint64 clienteId) const;
    };

    qint64 id = 0;
    QString codigoConta; // 4 hexadecimal digits, as the panels send it
    QString nome;
    QString fabricante;   // "intelbras" or "jfl"; older records may hold another text ("Paradox")
    QString statusAlarme; // "armado", "desarmado" or empty when unknown
    QString telefones, cidade, uf, observacoes, endereco, numero, bairro, cep, empresa;
    QString particao = QStringLiteral("1");
    QString latitude, longitude; // text, as the console edits them
    QString palavraChave, mac, ipReferencia;
    bool flagManutencao = false;
    bool flagViagem = false;
    bool flagRonda = false;
    bool suprimirDesconexao = false;
    bool ativo = true;
    qint64 criadoEm = 0;

    QString senhaAcessoRemoto, senhaMaster, senhaInstalador;

    std::deque<Contato> contatos;
    std::deque<Usuario> usuarios;
    std::deque<Zona> zonas;
    std::deque<Setor> setores;
    std::deque<Camera> cameras;

    bool temSenhaOperacao() const { return !senhaMaster.isEmpty() || !senhaInstalador.isEmpty(); }
    // What keeps the panel from taking remote commands, as the operator reads it; empty when nothing does.
    QString pendenciaSenhas() const;
    // "Manutenção, Viagem", empty when no flag is set.
    QString flagsLabel() const;
    // Names of the sectors whose zone range holds `zona`, or "Zona 003" when none does.
    QStringList setoresDaZona(int zona) const;
    QString nomeDaZona(int zona) const;
    // The first contact with this name (trimmed, case-insensitive); the first contact when the name is empty.
    const Contato* contatoPorNome(const QString& nome) const;

    void write(JsonWriter& w, const DemoClock& clock) const;
    void writeInfo(JsonWriter& w) const;
};

} // namespace korva::demo
