#pragma once

#include "models/api_models.h"
#include "services/transfer.h"
#include "shell/page.h"
#include "shell/route_params.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace korva {

class BusyButton;
class NoticeCard;
class RecordListView;
class SelectField;
class StatusChip;
class TextAreaField;
class TextField;

// One service order: the header with client, status and dates, the form saved by the floating
// "Salvar", and the attached files (sent from the picker or dropped from the desktop, saved where
// the operator chooses, deleted after a question). One transfer at a time, with its progress and a
// "Cancelar".
class LiveOrdemDetalhePage : public Page {
    Q_OBJECT
public:
    LiveOrdemDetalhePage(UiContext& context, const RouteParams& params, QWidget* parent = nullptr);
    ~LiveOrdemDetalhePage() override;

    void refresh() override;

    const std::optional<OrdemServicoModel>& ordem() const { return m_ordem; }
    const QList<nlohmann::json>& anexos() const { return m_anexos; }
    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_salvando; }
    bool isTransferring() const { return m_transfer != nullptr; }
    bool isLoadingAnexos() const { return m_carregandoAnexos; }
    // The form holds the order's values: only then can it be saved.
    bool formFilled() const { return m_formPreenchido; }
    // The form as "Salvar" sends it (AppServices trims and sends emptied texts as null).
    nlohmann::json campos() const;

    // The operator's actions, as the buttons and the drop run them.
    QCoro::Task<> _salvar();
    QCoro::Task<> _anexar();
    QCoro::Task<> _enviarArquivos(QStringList paths);
    QCoro::Task<> _baixarAnexo(nlohmann::json anexo);
    QCoro::Task<> _excluirAnexo(nlohmann::json anexo);
    // Stops the transfer under way.
    void cancelarTransferencia();

    StatusChip* chip() const { return m_chip; }
    SelectField* statusField() const { return m_status; }
    QLineEdit* campo(const QString& key) const;
    TextAreaField* area(const QString& key) const;
    QLabel* anexosTitulo() const { return m_anexosTitulo; }
    QLabel* semAnexos() const { return m_semAnexos; }
    NoticeCard* anexosFalha() const { return m_anexosFalha; }
    BusyButton* salvarButton() const { return m_salvar; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QCoro::Task<> _load();
    QCoro::Task<> _carregarAnexos();
    void _preencherCampos();
    void render();
    void renderCabecalho();
    void renderAnexos();
    void renderStatusChip();
    void setTransfer(Transfer* transfer, const QString& texto);
    const nlohmann::json* anexoOf(qint64 id) const;

    std::optional<int> m_id;
    bool m_loading = true;
    bool m_salvando = false;
    bool m_formPreenchido = false;
    bool m_carregandoAnexos = false;
    std::optional<OrdemServicoModel> m_ordem;
    QList<nlohmann::json> m_anexos;
    QString m_prioridade = QStringLiteral("media");
    QString m_statusKey = QStringLiteral("aberta");
    QPointer<Transfer> m_transfer;

    QToolButton* m_atualizar;
    QStackedLayout* m_stack;
    QWidget* m_carregando;
    QWidget* m_ausente;
    QWidget* m_conteudo;
    QLabel* m_cliente;
    StatusChip* m_chip;
    QLabel* m_datas;
    TextField* m_motivo;
    TextAreaField* m_problema;
    SelectField* m_prioridadeField;
    SelectField* m_status;
    TextField* m_tecnico;
    TextAreaField* m_observacoes;
    QLabel* m_anexosTitulo;
    QPushButton* m_enviar;
    QWidget* m_progresso;
    QLabel* m_progressoTexto;
    QProgressBar* m_progressoBarra;
    QLabel* m_semAnexos;
    NoticeCard* m_anexosFalha;
    RecordListView* m_listaAnexos;
    BusyButton* m_salvar;
};

} // namespace korva
