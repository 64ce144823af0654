#pragma once

#include "models/api_models.h"

#include <QScrollArea>

#include <nlohmann/json.hpp>

class QLabel;
class QLineEdit;

namespace korva {

class BusyButton;
class FabricanteDropdown;
class TextAreaField;
class ToggleSwitch;

// "Dados": the client's registration data and its four operational flags. Nothing is sent until
// "Salvar dados"; the screen runs the save and the deletion.
class ClienteDadosTab : public QScrollArea {
    Q_OBJECT
public:
    explicit ClienteDadosTab(QWidget* parent = nullptr);

    // Fills the form from the loaded client (the manufacturer normalised).
    void preencher(const ClienteModel& cliente);
    // The form as "Salvar dados" sends it: every text trimmed and sent even when empty.
    nlohmann::json dados() const;
    // While a save runs, neither Enter nor the button asks for another.
    void setSalvando(bool salvando);
    bool salvando() const { return m_salvando; }

Q_SIGNALS:
    void salvarPedido();
    void excluirPedido();

private:
    QLineEdit* campo(const QString& key) const;
    void pedirSalvar();

    QLabel* m_conta;
    FabricanteDropdown* m_fabricante;
    TextAreaField* m_observacoes;
    ToggleSwitch* m_manutencao;
    ToggleSwitch* m_viagem;
    ToggleSwitch* m_ronda;
    ToggleSwitch* m_suprimir;
    BusyButton* m_salvar;
    bool m_salvando = false;
};

} // namespace korva
