#pragma once

#include "models/relatorio_params.h"
#include "shell/page.h"
#include "shell/route_params.h"

#include <QCoroTask>
#include <QDate>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace korva {

class BusyButton;
class Clipboard;
class FileDialogs;
class SelectField;
class TextField;

// "Relatórios": the back end renders an occurrence, event or TMA report in the chosen format; the
// screen saves it to a file or copies it to the clipboard, and shows the TMA figures on request.
class RelatoriosPage : public Page {
    Q_OBJECT
public:
    RelatoriosPage(UiContext& context, const RouteParams& params, QWidget* parent = nullptr);
    ~RelatoriosPage() override;

    // The save dialog in use; by default the toolkit's own (the services do not hand theirs out).
    void setFileDialogs(std::shared_ptr<FileDialogs> dialogs) { m_fileDialogs = std::move(dialogs); }

    // The days the date choice allows: 1 January 2020 up to one day after `now`.
    static QDate firstDate() { return QDate(2020, 1, 1); }
    static QDate lastDate(const QDateTime& now) { return now.date().addDays(1); }
    // "relatorio_<kind>_<yyyy-MM-dd>.<extension>"
    static QString suggestedFileName(const QString& kind, const QString& formato, const QDate& today);

    QString kind() const { return m_kind; }
    QString formato() const { return m_formato; }
    std::optional<QDate> dataInicial() const { return m_de; }
    std::optional<QDate> dataFinal() const { return m_ate; }
    bool isBusy() const { return m_busy; }
    const std::optional<nlohmann::json>& tmaPreview() const { return m_tma; }

    // The operator's choice of kind or format (the TMA rules apply).
    void chooseKind(const QString& kind);
    void chooseFormato(const QString& formato);

    RelatorioParams _buildParams() const;

private:
    QCoro::Task<> _export(bool salvar);
    QCoro::Task<> _carregarTmaPreview();
    QCoro::Task<> _pickDate(bool inicio);
    void _limparFiltros();
    void cancelar();
    void setBusy(bool busy);
    void render();
    void renderPreview();
    QWidget* _tmaCard(const QString& titulo, const QString& valor, const QString& detalhe);
    static std::optional<QString> _fmtDate(const std::optional<QDate>& date);

    QString m_kind = QStringLiteral("ocorrencias");
    QString m_formato = QStringLiteral("csv");
    std::optional<QDate> m_de;
    std::optional<QDate> m_ate;
    std::optional<nlohmann::json> m_tma;
    bool m_busy = false;
    // Bumped by every request and by "Cancelar": an answer of an older generation is ignored.
    quint64 m_generation = 0;
    std::shared_ptr<FileDialogs> m_fileDialogs;

    QButtonGroup* m_kinds;
    QButtonGroup* m_formatos;
    QPushButton* m_deButton;
    QPushButton* m_ateButton;
    TextField* m_conta;
    TextField* m_limite;
    SelectField* m_status;
    SelectField* m_tipo;
    SelectField* m_fabricante;
    TextField* m_cid;
    QPushButton* m_limpar;
    BusyButton* m_visualizar;
    QWidget* m_preview;
    QVBoxLayout* m_previewLayout;
    QWidget* m_progresso;
    QProgressBar* m_progressBar;
    QPushButton* m_cancelar;
    BusyButton* m_exportar;
    BusyButton* m_copiar;
};

} // namespace korva
