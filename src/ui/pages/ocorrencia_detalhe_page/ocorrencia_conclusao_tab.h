#pragma once

#include "models/api_models.h"

#include <QScrollArea>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace korva {

class BusyButton;
class OcorrenciaHeaderCard;
class SelectField;
class TextAreaField;
class TextField;

// "Conclusão": the observation, the conclusion with its reason, the hold time and the actions.
// The three text fields are made once and keep what the operator typed across redraws.
class OcorrenciaConclusaoTab : public QScrollArea {
    Q_OBJECT
public:
    struct Estado {
        OcorrenciaModel ocorrencia;
        bool somenteLeitura = false;
        bool ocupado = false;
        int minutosServidor = 5;
        int minutosEscolhidos = 5;
        bool modoPersonalizado = false;
        QString motivo;
    };

    // Quick hold options in minutes, and the value of "Outro (personalizado)".
    static const QList<int>& opcoesRapidas();
    static constexpr int kOutro = -1;
    // Conclusion reasons (value, label) in list order.
    static const QList<QPair<QString, QString>>& motivos();

    explicit OcorrenciaConclusaoTab(QWidget* parent = nullptr);

    void setEstado(const Estado& estado);

    OcorrenciaHeaderCard* headerCard() const { return m_header; }
    TextAreaField* observacao() const { return m_observacao; }
    TextAreaField* conclusao() const { return m_conclusao; }
    TextField* minutosPersonalizados() const { return m_minutos; }

Q_SIGNALS:
    void salvarObservacaoSolicitado();
    void motivoEscolhido(const QString& motivo);
    // A quick option or the server's default; kOutro for "Outro (personalizado)".
    void duracaoEscolhida(int minutos);
    void voltarOpcoesRapidasSolicitado();
    void colocarEmEsperaSolicitado();
    void reabrirSolicitado();
    void concluirSolicitado();

private:
    OcorrenciaHeaderCard* m_header;
    TextAreaField* m_observacao;
    QPushButton* m_salvarObservacao;
    TextAreaField* m_conclusao;
    SelectField* m_motivo;
    QWidget* m_secaoEspera;
    QLabel* m_padraoServidor;
    SelectField* m_duracao;
    TextField* m_minutos;
    QPushButton* m_voltarOpcoes;
    QPushButton* m_colocarEspera;
    QPushButton* m_reabrir;
    BusyButton* m_concluir;
    std::optional<int> m_duracaoServidor; // the server default the duration list was built for
};

} // namespace korva
