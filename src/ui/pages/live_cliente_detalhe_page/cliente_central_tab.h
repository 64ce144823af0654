#pragma once

#include "models/api_models.h"

#include <QCoroTask>
#include <QScrollArea>
#include <QString>

#include <optional>

class QLineEdit;
class QVBoxLayout;

namespace korva {

class TextField;
struct UiContext;

// "Central": whether the client's panel is connected and whether the passwords that remote
// commands need are on record; stores those passwords and sends remote arm/disarm. The stored
// passwords are never fetched nor shown, only whether each is on record.
class ClienteCentralTab : public QScrollArea {
    Q_OBJECT
public:
    ClienteCentralTab(UiContext& context, qint64 clienteId, QString fabricante, QString codigoConta,
                      QWidget* parent = nullptr);
    ~ClienteCentralTab() override;

    bool isLoading() const { return m_loading; }
    bool isCommanding() const { return m_commanding; }
    bool isSaving() const { return m_saving; }

    // Reads the password status again (also after a command and after saving).
    QCoro::Task<> load();

private:
    bool isIntelbras() const;
    bool passwordsReady() const;
    bool comandoPermitido() const;

    QCoro::Task<> enviarComando(bool armar);
    QCoro::Task<> salvarSenhas();
    void render();

    UiContext& m_context;
    const qint64 m_clienteId;
    const QString m_fabricante;
    const QString m_codigoConta;

    bool m_loading = true;
    bool m_saving = false;
    bool m_commanding = false;
    std::optional<ClienteSenhasStatusModel> m_status;
    // Only the newest load may end the loading state.
    quint64 m_loadGeneration = 0;

    QVBoxLayout* m_column;
    // Made once and moved between redraws: what the operator typed survives a reload.
    TextField* m_senhaAcessoRemoto;
    TextField* m_senhaMaster;
    TextField* m_senhaInstalador;
    // The field that had the keyboard when a redraw took it away.
    QLineEdit* m_campoComFoco = nullptr;
};

} // namespace korva
