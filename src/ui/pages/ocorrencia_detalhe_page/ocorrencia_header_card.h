#pragma once

#include "models/api_models.h"

#include <QFrame>

class QLabel;

namespace korva {

// The occurrence's summary at the top of the "Cliente" and "Conclusão" tabs: who, which panel,
// status, level, type, sectors and times; light red for an occurrence that needs attention.
class OcorrenciaHeaderCard : public QFrame {
    Q_OBJECT
public:
    explicit OcorrenciaHeaderCard(QWidget* parent = nullptr);

    void setOcorrencia(const OcorrenciaModel& ocorrencia);

private:
    QLabel* m_nome;
    QLabel* m_conta;
    QLabel* m_status;
    QLabel* m_setores;
    QLabel* m_espera;
    QLabel* m_aberta;
    std::optional<bool> m_atencao;
};

} // namespace korva
