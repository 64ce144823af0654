#pragma once

#include <QList>
#include <QScrollArea>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

class QVBoxLayout;

namespace korva {

class OcorrenciaHeaderCard;

// "Cliente": the header card, the client's flags, address and connection, its contacts with the
// buttons that send them an SMS, an e-mail or place a call, and the communications so far.
class OcorrenciaClienteTab : public QScrollArea {
    Q_OBJECT
public:
    struct Dados {
        std::optional<nlohmann::json> info;
        std::optional<nlohmann::json> conexao;
        QList<nlohmann::json> contatos;
        QList<nlohmann::json> comunicacoes;
        bool somenteLeitura = false;
        std::optional<QString> enviando; // the sending marker: channel + "-" + contact name
    };

    explicit OcorrenciaClienteTab(QWidget* parent = nullptr);

    OcorrenciaHeaderCard* headerCard() const { return m_header; }
    // Redraws the sections below the header card only when what they show changed.
    void setDados(const Dados& dados);

    // The contact's phone: `celular` trimmed when not empty, otherwise `telefone` trimmed.
    static QString _telefoneContato(const nlohmann::json& contato);

Q_SIGNALS:
    // A contact's button: the contact's position in the list and the channel ("sms", "email",
    // "ligacao").
    void enviarSolicitado(int contato, const QString& canal);

private:
    void addFlags(const nlohmann::json& info);
    void addContato(int index, const nlohmann::json& contato, const Dados& dados);
    void addComunicacao(int index, const nlohmann::json& registro);

    OcorrenciaHeaderCard* m_header;
    QVBoxLayout* m_sections;
    QString m_signature;
};

} // namespace korva
