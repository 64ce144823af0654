/*
 * Builds the settings card for the occurrence alarm: an on/off switch, the sounds folder path, one
 * radio button per file in that folder, and buttons to open the folder, reload, import, test, go
 * back to the built-in siren and open the alarm journal. What is shown comes from two places:
 * AppServices (switch state, chosen path, its label, its problem) and the card's own load state
 * (m_pasta, m_arquivos, m_loading, m_erro). render() redraws everything from both, after each
 * change of the card's state and whenever AppServices emits changed. Every coroutine holds a
 * ShownGuard and returns early once it is false after an await, so a hidden or destroyed card is
 * not touched.
 */
#include "pages/live_config_page/alert_sound_settings_card.h"

#include "app_state/app_services.h"
#include "components/confirm_dialog.h"
#include "components/snack_bar.h"
#include "components/toggle_switch.h"
#include "components/ui_helpers.h"
#include "services/async.h"
#include "shell/icons.h"
#include "shell/page.h"
#include "shell/theme.h"

#include <QButtonGroup>
#include <QDir>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace korva {

namespace {
// A text-variant button with an icon tinted in the theme's primary colour at creation time; the
// object name is what tests and styles look it up by.
QPushButton* botao(const QString& icon, const QString& texto, const QString& nome, QWidget* parent) {
    auto* b = new QPushButton(Icons::icon(icon, AppTheme::current().primary), texto, parent);
    b->setObjectName(nome);
    b->setProperty("variant", QStringLiteral("text"));
    return b;
}

} // namespace

AlertSoundSettingsCard::AlertSoundSettingsCard(AppServices& services, Clock& clock, SnackBar& snackBar,
                                               QWidget* parent)
    : QFrame(parent)
    , m_services(services)
    , m_clock(clock)
    , m_snackBar(snackBar) {
    setObjectName(QStringLiteral("alertSoundSettingsCard"));
    const AppColors& colors = AppTheme::current();
    setStyleSheet(QStringLiteral("QFrame#alertSoundSettingsCard { background: %1; border: 1px solid %2;"
                                 " border-radius: 12px; }")
                      .arg(AppTheme::css(colors.secondaryBackground), AppTheme::css(colors.outlineVariant)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(10);
    const QFont titulo = AppTheme::font(TypeStyle::titleMedium, 700);
    const QFont nota = AppTheme::font(TypeStyle::bodySmall);

    layout->addWidget(makeLabel(tr("Alarme de ocorrências"), titulo, colors.primaryText, this));
    QLabel* explica =
        makeLabel(tr("Toca em loop enquanto houver ocorrências abertas na fila. Para ao clicar em Atender."),
                  nota, colors.secondaryText, this);
    explica->setWordWrap(true);
    layout->addWidget(explica);
    auto* somLinha = new QHBoxLayout;
    QLabel* somTexto =
        makeLabel(tr("Som de alerta"), AppTheme::font(TypeStyle::bodyLarge), colors.primaryText, this);
    somLinha->addWidget(somTexto, 1);
    m_som = new ToggleSwitch(this);
    m_som->setObjectName(QStringLiteral("somAlerta"));
    m_som->setAccessibleName(tr("Som de alerta"));
    somTexto->setBuddy(m_som);
    // The comparison keeps a redraw from writing back: render() sets the switch from AppServices,
    // and if that raises toggled, the value already equals the stored one and nothing is saved
    // again.
    connect(m_som, &ToggleSwitch::toggled, this, [this](bool on) {
        if (on != m_services.alertSoundEnabled())
            detach(m_services.setAlertSoundEnabled(on), "sound settings: switch");
    });
    somLinha->addWidget(m_som);
    layout->addLayout(somLinha);
    layout->addWidget(makeDivider(this));

    layout->addWidget(makeLabel(tr("Pasta de sons"), titulo, colors.primaryText, this));
    QLabel* copie = makeLabel(tr("Copie arquivos MP3, WAV, OGG, M4A, AAC ou FLAC para a pasta abaixo e "
                                 "selecione o som desejado na lista."),
                              nota, colors.secondaryText, this);
    copie->setWordWrap(true);
    layout->addWidget(copie);
    m_progresso = new QProgressBar(this);
    m_progresso->setObjectName(QStringLiteral("sonsCarregando"));
    // A 0..0 range makes QProgressBar an indeterminate busy bar, which is all that is needed while
    // the folder is read.
    m_progresso->setRange(0, 0);
    m_progresso->setTextVisible(false);
    m_progresso->setFixedHeight(4);
    layout->addWidget(m_progresso);
    m_erroTexto = makeLabel(tr("Não foi possível carregar a lista de sons."),
                            AppTheme::font(TypeStyle::bodyMedium), StateColors::deepOrange, this);
    m_erroTexto->setObjectName(QStringLiteral("sonsErro"));
    layout->addWidget(m_erroTexto);

    m_pastaBox = new QWidget(this);
    auto* pastaLayout = new QVBoxLayout(m_pastaBox);
    pastaLayout->setContentsMargins(0, 0, 0, 0);
    m_pastaTexto = plainLabel(m_pastaBox);
    m_pastaTexto->setObjectName(QStringLiteral("sonsPasta"));
    // Plain text so a path containing markup characters is never read as rich text.
    m_pastaTexto->setTextFormat(Qt::PlainText);
    m_pastaTexto->setWordWrap(true);
    m_pastaTexto->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_pastaTexto->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_pastaTexto->setStyleSheet(
        QStringLiteral("QLabel { background: %1; border-radius: 6px; padding: 8px; color: %2; }")
            .arg(AppTheme::css(colors.primaryBackground), AppTheme::css(colors.primaryText)));
    pastaLayout->addWidget(m_pastaTexto);
    auto* pastaBotoes = new QHBoxLayout;
    QPushButton* abrir = botao(QStringLiteral("folder_open"), tr("Abrir pasta de sons"),
                               QStringLiteral("sonsAbrirPasta"), m_pastaBox);
    connect(abrir, &QPushButton::clicked, this, [this] {
        detach(
            [](AppServices& app) -> QCoro::Task<> {
                try {
                    co_await app.openAlertSoundsFolder();
                } catch (const std::exception&) {
                    // No file manager: nothing to say, the path is on screen.
                }
            }(m_services),
            "sound settings: open folder");
    });
    pastaBotoes->addWidget(abrir);
    QPushButton* atualizar =
        botao(QStringLiteral("refresh"), tr("Atualizar lista"), QStringLiteral("sonsAtualizar"), m_pastaBox);
    // Reload runs the same carregar() as the first load, so it also resets the error and shows the
    // busy bar.
    connect(atualizar, &QPushButton::clicked, this, [this] { detach(carregar(), "sound settings: reload"); });
    pastaBotoes->addWidget(atualizar);
    pastaBotoes->addStretch(1);
    pastaLayout->addLayout(pastaBotoes);
    layout->addWidget(m_pastaBox);

    layout->addWidget(
        makeLabel(tr("Som em uso"), AppTheme::font(TypeStyle::labelLarge, 600), colors.primaryText, this));
    m_emUso = makeLabel(QString(), AppTheme::font(TypeStyle::bodyMedium), colors.secondaryText, this);
    m_emUso->setObjectName(QStringLiteral("somEmUso"));
    layout->addWidget(m_emUso);
    // The chosen file is not played (the built-in siren is): why, and what to do.
    m_recusado = makeLabel(QString(), AppTheme::font(TypeStyle::bodyMedium), StateColors::deepOrange, this);
    m_recusado->setObjectName(QStringLiteral("somRecusado"));
    m_recusado->setWordWrap(true);
    layout->addWidget(m_recusado);
    m_vazio =
        makeLabel(tr("Nenhum arquivo na pasta. Use \"Abrir pasta de sons\" e copie um arquivo, ou importe "
                     "pelo botão abaixo."),
                  nota, colors.secondaryText, this);
    m_vazio->setObjectName(QStringLiteral("sonsVazio"));
    m_vazio->setWordWrap(true);
    layout->addWidget(m_vazio);
    m_listaBox = new QWidget(this);
    m_listaBox->setObjectName(QStringLiteral("sonsLista"));
    m_lista = new QVBoxLayout(m_listaBox);
    m_lista->setContentsMargins(0, 0, 0, 0);
    m_lista->setSpacing(2);
    m_grupo = new QButtonGroup(this);
    layout->addWidget(m_listaBox);

    QPushButton* importar =
        botao(QStringLiteral("upload"), tr("Importar arquivo de som"), QStringLiteral("sonsImportar"), this);
    connect(importar, &QPushButton::clicked, this,
            [this] { detach(this->importar(), "sound settings: import"); });
    layout->addWidget(importar, 0, Qt::AlignLeft);
    auto* finais = new QHBoxLayout;
    QPushButton* testar =
        botao(QStringLiteral("volume_up"), tr("Testar som"), QStringLiteral("sonsTestar"), this);
    connect(testar, &QPushButton::clicked, this, &AlertSoundSettingsCard::testarSom);
    finais->addWidget(testar);
    auto* padrao = new QPushButton(tr("Usar som padrão"), this);
    padrao->setObjectName(QStringLiteral("sonsPadrao"));
    padrao->setProperty("variant", QStringLiteral("text"));
    connect(padrao, &QPushButton::clicked, this,
            [this] { detach(usarSomPadrao(), "sound settings: default"); });
    finais->addWidget(padrao);
    finais->addStretch(1);
    layout->addLayout(finais);
    // What the console did with each alarm, kept on this computer.
    QPushButton* registro = botao(QStringLiteral("folder_open"), tr("Abrir registro de alarmes"),
                                  QStringLiteral("sonsAbrirRegistro"), this);
    connect(registro, &QPushButton::clicked, this, [this] {
        // reportingFailure sends a failure to the snack bar and yields a success flag;
        // withoutResult drops that flag so detach receives a plain task.
        detach(withoutResult(reportingFailure(m_snackBar, m_services.openAlarmJournalFolder())),
               "sound settings: open the alarm journal");
    });
    layout->addWidget(registro, 0, Qt::AlignLeft);

    connect(&m_services, &AppServices::changed, this, &AlertSoundSettingsCard::render);
    // m_loading starts true, so this first render shows the busy bar and not the "no files" note
    // before carregar() has answered.
    render();
    detach(carregar(), "sound settings: load");
}

// The cut is the later of the last backslash and the last slash, so both separator styles work:
// "C:\sons/alarme.mp3" gives "alarme.mp3". With no separator both searches return -1, corte + 1 is
// 0 and the whole path is returned.
QString AlertSoundSettingsCard::nomeDoArquivo(const QString& path) {
    const qsizetype corte = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(corte + 1);
}

QCoro::Task<> AlertSoundSettingsCard::carregar() {
    const ShownGuard shown(this);
    // Copied to locals before the first await so the code after the awaits never reads a member of
    // a card that may be gone.
    AppServices& app = m_services;
    Clock& clock = m_clock;
    m_loading = true;
    m_erro.reset();
    // Drawn before the awaits so the busy bar replaces any old error while the folder is read.
    render();
    const QString demorou = tr("A pasta de sons não respondeu a tempo.");
    std::optional<QString> pasta;
    QStringList arquivos;
    bool falhou = false;
    try {
        // Each step gets its own kLimite, so the whole load can take up to twice that; a time-out
        // throws with the demorou text. If the first step throws, the file list is not asked for.
        pasta = co_await withTimeout(app.ensureAlertSoundsDirectory(), clock, kLimite, demorou);
        arquivos = co_await withTimeout(app.listAlertSoundFilesInFolder(), clock, kLimite, demorou);
    } catch (const std::exception&) {
        falhou = true;
    }
    // The card was hidden or destroyed while waiting: nothing of it may be touched.
    if (!shown)
        co_return;
    m_loading = false;
    if (falhou) {
        // The path and the list keep what they showed.
        m_erro = tr("Não foi possível carregar a lista de sons.");
    } else {
        // Path and files are replaced together and only on success, so they always come from the
        // same load.
        m_pasta = pasta;
        m_arquivos = arquivos;
    }
    render();
}

QCoro::Task<> AlertSoundSettingsCard::importar() {
    const ShownGuard shown(this);
    AppServices& app = m_services;
    SnackBar& snack = m_snackBar;
    std::optional<QString> importado;
    // A sound of the same name in the folder is replaced only after a question.
    const QPointer<QWidget> janela = window();
    // Handed to AppServices, which awaits its answer when the picked file's name is already in the
    // folder.
    AppServices::ReplaceQuestion substituir = [janela](QString nome) -> QCoro::Task<bool> {
        co_return co_await ConfirmDialog::ask(
            janela, tr("Substituir som"),
            tr("Já existe um som chamado \"%1\" na pasta. Substituí-lo?").arg(nome), tr("Substituir"));
    };
    const bool ok = co_await reportingFailure(
        snack,
        [](AppServices& app, std::optional<QString>& out, AppServices::ReplaceQuestion ask) -> QCoro::Task<> {
            // Writes through a reference to importado, which lives in the outer coroutine's frame
            // and stays alive because that coroutine awaits this one.
            out = co_await app.pickAlertSoundFile(std::move(ask));
        }(app, importado, std::move(substituir)));
    if (!ok || !shown)
        co_return;
    // The list is read again so the new file is listed before the message; carregar() has its own
    // guard, so shown is checked again afterwards.
    co_await carregar();
    // No message when the pick produced no file, even though the call succeeded.
    if (importado && shown)
        snack.showMessage(tr("Som importado: ") + app.alertSoundFileLabel());
}

QCoro::Task<> AlertSoundSettingsCard::usarSomPadrao() {
    const ShownGuard shown(this);
    SnackBar& snack = m_snackBar;
    // The new choice reaches the card through AppServices::changed, which redraws the radios.
    const bool ok = co_await reportingFailure(snack, m_services.clearAlertSoundFile());
    if (ok && shown)
        snack.showMessage(tr("Sirene padrão do app restaurada"));
}

void AlertSoundSettingsCard::testarSom() {
    // Not waited for by the button: the answer comes as a snack bar once the output has (or has not)
    // consumed the sound.
    detach(testar(), "sound settings: test");
}

QCoro::Task<> AlertSoundSettingsCard::testar() {
    const ShownGuard shown(this);
    SnackBar& snack = m_snackBar;
    // An empty text means the sound was heard; anything else is the reason it was not.
    const QString problema = co_await m_services.testAlertSound();
    if (!shown)
        co_return;
    if (problema.isEmpty())
        snack.showMessage(tr("Som de teste reproduzido."));
    else
        snack.showError(tr("O som de teste não foi ouvido: ") + problema);
}

void AlertSoundSettingsCard::render() {
    m_som->setChecked(m_services.alertSoundEnabled());
    m_progresso->setVisible(m_loading);
    // An error hides the path box too; the path only shows after a successful load.
    m_erroTexto->setVisible(!m_loading && m_erro.has_value());
    m_pastaBox->setVisible(!m_loading && !m_erro && m_pasta.has_value());
    // As the system writes paths (backslashes on Windows).
    m_pastaTexto->setText(QDir::toNativeSeparators(m_pasta.value_or(QString())));
    m_emUso->setText(m_services.alertSoundFileLabel());
    const QString recusa = m_services.alertSoundFileProblem();
    m_recusado->setText(recusa);
    m_recusado->setVisible(!recusa.isEmpty());
    // The empty note and the list are mutually exclusive; after a failed reload the previous files
    // are still listed under the error text.
    m_vazio->setVisible(!m_loading && m_arquivos.isEmpty());
    m_listaBox->setVisible(!m_loading && !m_arquivos.isEmpty());

    // One radio line per file, the stored sound marked.
    const std::optional<QString> atual = m_services.alertSoundFilePath();
    // The radios are rebuilt only when the list of paths (order included) differs from the one
    // shown, so the frequent redraws keep the same widgets.
    QStringList mostrados;
    for (QAbstractButton* b : m_grupo->buttons())
        mostrados.append(b->property("path").toString());
    if (mostrados != m_arquivos) {
        for (QAbstractButton* b : m_grupo->buttons()) {
            // Removed from the group first so the marking loop below only sees the new radios;
            // deleteLater defers the deletion to the event loop.
            m_grupo->removeButton(b);
            b->deleteLater();
        }
        for (const QString& path : std::as_const(m_arquivos)) {
            auto* radio = new QRadioButton(nomeDoArquivo(path), m_listaBox);
            radio->setObjectName(QStringLiteral("somArquivo"));
            radio->setProperty("path", path);
            // The path is captured by value; choosing saves it through AppServices, and the
            // resulting changed signal redraws the marks.
            connect(radio, &QRadioButton::clicked, this, [this, path] {
                detach(withoutResult(reportingFailure(m_snackBar, m_services.setAlertSoundFilePath(path))),
                       "sound settings: choose");
            });
            m_grupo->addButton(radio);
            m_lista->addWidget(radio);
        }
    }
    // Not exclusive while marking: the stored sound may be none of these (the built-in siren).
    m_grupo->setExclusive(false);
    for (QAbstractButton* b : m_grupo->buttons()) {
        const QSignalBlocker quiet(b);
        // QSignalBlocker keeps the marking silent. Example: with files a.wav and b.wav and a
        // stored path equal to b.wav, only b is checked; with no stored path every radio stays
        // unchecked.
        b->setChecked(atual && b->property("path").toString() == *atual);
    }
    // Exclusive again so that user clicks behave as ordinary radio buttons.
    m_grupo->setExclusive(true);
}

} // namespace korva
