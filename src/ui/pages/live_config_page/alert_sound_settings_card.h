#pragma once

#include <QCoroTask>
#include <QFrame>
#include <QStringList>

#include <optional>

class QButtonGroup;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace korva {

class AppServices;
class Clock;
class SnackBar;
class ToggleSwitch;

// "Alarme de ocorrências": the siren switch and the choice of the alarm sound among the files of
// the sounds folder (import, test, back to the built-in siren). Redraws whenever AppServices
// notifies, so a choice shows at once.
class AlertSoundSettingsCard : public QFrame {
    Q_OBJECT
public:
    // Each step of the folder load may take this long before the card gives up.
    static constexpr std::chrono::milliseconds kLimite{5000};

    AlertSoundSettingsCard(AppServices& services, Clock& clock, SnackBar& snackBar,
                           QWidget* parent = nullptr);

    // Reads the folder and its files again ("Atualizar lista").
    QCoro::Task<> carregar();
    QCoro::Task<> importar();
    QCoro::Task<> usarSomPadrao();
    void testarSom();
    QCoro::Task<> testar();

    bool isLoading() const { return m_loading; }
    const std::optional<QString>& erro() const { return m_erro; }
    const std::optional<QString>& pasta() const { return m_pasta; }
    const QStringList& arquivos() const { return m_arquivos; }
    // The name shown for a file: what follows the last folder separator.
    static QString nomeDoArquivo(const QString& path);

private:
    void render();

    AppServices& m_services;
    Clock& m_clock;
    SnackBar& m_snackBar;
    std::optional<QString> m_pasta;
    QStringList m_arquivos;
    bool m_loading = true;
    std::optional<QString> m_erro;

    ToggleSwitch* m_som;
    QProgressBar* m_progresso;
    QLabel* m_erroTexto;
    QWidget* m_pastaBox;
    QLabel* m_pastaTexto;
    QLabel* m_emUso;
    QLabel* m_recusado;
    QLabel* m_vazio;
    QWidget* m_listaBox;
    QVBoxLayout* m_lista;
    QButtonGroup* m_grupo;
};

} // namespace korva
