// The configuration screen (server and communication settings, security), the alarm sound card and
// the notification screen, against the in-process demo back end and the fake platform.
#include "app_state/app_services.h"
#include "components/notice_card.h"
#include "components/snack_bar.h"
#include "components/text_field.h"
#include "components/toggle_switch.h"
#include "config/route_paths.h"
#include "config/settings_store.h"
#include "dead_decoding.h"
#include "pages/live_config_page/alert_sound_settings_card.h"
#include "pages/live_config_page/live_config_page.h"
#include "pages/live_notificacoes_page/live_notificacoes_page.h"
#include "run_task.h"
#include "services/sound_decode_guard.h"
#include "shell_fixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QToolButton>
#include <QtTest>

using namespace korva;
using namespace korva::test;

namespace {

// Paths of the server settings and the communication settings, as they appear in the request log.
const QString kConfig = QStringLiteral("/config");
const QString kComunicacao = QStringLiteral("/comunicacao/config");

demo::LoggedRequest ultimoPedido(ShellFixture& shell, const QByteArray& method, const QString& path) {
    const QList<demo::LoggedRequest> log = shell.server().requestLog();
    for (auto it = log.crbegin(); it != log.crend(); ++it) {
        if (it->method == method && it->path == path)
            return *it;
    }
    return {};
}

// Every logged body for that method and path, oldest first. Each body is parsed, so a matching
// request must carry JSON.
QList<nlohmann::json> corpos(ShellFixture& shell, const QByteArray& method, const QString& path) {
    QList<nlohmann::json> out;
    for (const demo::LoggedRequest& r : shell.server().requestLog()) {
        if (r.method == method && r.path == path)
            out.append(nlohmann::json::parse(r.body.toStdString()));
    }
    return out;
}

// Waits up to 5 seconds for both sections to finish loading; otherwise the run aborts.
LiveConfigPage* abrirConfig(ShellFixture& shell) {
    auto* page = static_cast<LiveConfigPage*>(shell.go(routes::liveConfig));
    if (!QTest::qWaitFor([page] { return !page->isLoadingServer() && !page->isLoadingComunicacao(); }, 5000))
        qFatal("configuration did not load");
    return page;
}

// Sets the text directly on the QLineEdit, without key events.
void escrever(LiveConfigPage* page, const QString& key, const QString& text) {
    page->campo(key)->lineEdit()->setText(text);
}

// isVisibleTo is relative to the page, so the answer does not depend on the window being on
// screen. A missing widget counts as hidden.
bool visivel(QWidget* page, const QString& name) {
    QWidget* w = page->findChild<QWidget*>(name);
    return w && w->isVisibleTo(page);
}

// The Sons folder under the user's Documents location; these tests create and delete files in it.
QString soundsFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        .filePath(QStringLiteral("KORVA/Sons"));
}

} // namespace

class TestConfigPages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { initUiTestCase(); }

    // Each row breaks one server check, and every row must leave the PATCH unsent.
    void serverChecks_data() {
        QTest::addColumn<QString>("intelbras");
        QTest::addColumn<QString>("jfl");
        QTest::addColumn<QString>("offline");
        QTest::addColumn<QString>("espera");
        QTest::addColumn<QString>("message");
        QTest::newRow("port below 1024") << "80"
                                         << "9876"
                                         << "300"
                                         << "5"
                                         << "Porta Intelbras inválida (1024–65535).";
        // Both the empty offline field and espera 2000 are invalid. The message names espera, so a
        // later failing field's message replaces an earlier one.
        QTest::newRow("last failing field wins") << "9884"
                                                 << "9876"
                                                 << ""
                                                 << "2000"
                                                 << "Espera padrão (minutos) inválido (1–1440).";
        QTest::newRow("not a number") << "9884"
                                      << "98x"
                                      << "300"
                                      << "5"
                                      << "Porta JFL inválida (1024–65535).";
        // " 9000 " is trimmed before the comparison, so it equals "9000".
        QTest::newRow("equal ports") << " 9000 "
                                     << "9000"
                                     << "300"
                                     << "5"
                                     << "Portas Intelbras e JFL não podem ser iguais.";
    }
    void serverChecks() {
        QFETCH(QString, intelbras);
        QFETCH(QString, jfl);
        QFETCH(QString, offline);
        QFETCH(QString, espera);
        ShellFixture shell;
        shell.login(1);
        LiveConfigPage* page = abrirConfig(shell);
        escrever(page, QStringLiteral("intelbras_port"), intelbras);
        escrever(page, QStringLiteral("jfl_port"), jfl);
        escrever(page, QStringLiteral("offline_seconds"), offline);
        escrever(page, QStringLiteral("ocorrencia_espera_minutes"), espera);
        // The save routine is awaited directly instead of clicking the button.
        runTask(page->_salvarServidor());
        QTEST(page->statusMessage(), "message");
        QVERIFY(corpos(shell, "PATCH", kConfig).isEmpty());
    }

    // Untouched fields keep the values loaded from the server, such as 9876 for the second port.
    void serverSaveSendsTheSixNumbersAndShowsWhatTheServerKept() {
        ShellFixture shell;
        shell.login(1);
        LiveConfigPage* page = abrirConfig(shell);
        escrever(page, QStringLiteral("intelbras_port"), QStringLiteral(" 9100 "));
        escrever(page, QStringLiteral("api_port"), QStringLiteral("8443"));
        runTask(page->_salvarServidor());
        const QList<nlohmann::json> enviados = corpos(shell, "PATCH", kConfig);
        QCOMPARE(enviados.size(), 1);
        // The ports and durations go out as integers, with " 9100 " trimmed to 9100.
        QCOMPARE(enviados.first(), (nlohmann::json{{"intelbras_port", 9100},
                                                   {"jfl_port", 9876},
                                                   {"api_port", 8443},
                                                   {"offline_seconds", 300},
                                                   {"ocorrencia_desconexao_seconds", 300},
                                                   {"ocorrencia_espera_minutes", 5}}));
        QVERIFY(page->statusMessage().startsWith(QStringLiteral("Configuração do servidor salva.\n")));
        QVERIFY(page->statusMessage().contains(QStringLiteral("Se alterou a porta API (8443), reinicie")));
        // The field is rewritten from what the server kept, without the padding.
        QCOMPARE(page->campo(QStringLiteral("intelbras_port"))->text(), QStringLiteral("9100"));

        // What the server refuses is its own message.
        shell.server().respondNext("PATCH", kConfig, 1, 422, R"({"detail":"Porta em uso."})");
        runTask(page->_salvarServidor());
        QCOMPARE(page->statusMessage(), QStringLiteral("Porta em uso."));
    }

    void absentKeysShowTheDefaults() {
        ShellFixture shell;
        shell.login(1);
        // Both GETs answer an empty object, so every field has to fall back to its default.
        shell.server().respondNext("GET", kConfig, 1, 200, "{}");
        shell.server().respondNext("GET", kComunicacao, 1, 200, "{}");
        LiveConfigPage* page = abrirConfig(shell);
        const QList<QPair<QString, QString>> esperado = {
            {QStringLiteral("intelbras_port"), QStringLiteral("9884")},
            {QStringLiteral("jfl_port"), QStringLiteral("9876")},
            {QStringLiteral("api_port"), QStringLiteral("8080")},
            {QStringLiteral("offline_seconds"), QStringLiteral("300")},
            {QStringLiteral("ocorrencia_desconexao_seconds"), QStringLiteral("300")},
            {QStringLiteral("ocorrencia_espera_minutes"), QStringLiteral("5")},
            {QStringLiteral("smtp_port"), QStringLiteral("587")},
        };
        for (const auto& [key, value] : esperado)
            QCOMPARE(page->campo(key)->text(), value);
        QVERIFY(page->chave(QStringLiteral("smtp_tls"))->isChecked());
        QVERIFY(!page->chave(QStringLiteral("smtp_enabled"))->isChecked());
        // The bind host field is not shown when the server sends no value for it.
        QVERIFY(!visivel(page, QStringLiteral("configBindHost")));
        QVERIFY(page->statusMessage().isEmpty());
    }

    // A load that failed shows why, with a retry; its fields stay hidden and nothing can be saved,
    // so the defaults never overwrite the server's real settings.
    void aFailedLoadSavesNothingUntilARetryAnswers_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("secao");
        QTest::newRow("server") << kConfig << QStringLiteral("configServidor");
        QTest::newRow("communication") << kComunicacao << QStringLiteral("configComunicacao");
    }
    void aFailedLoadSavesNothingUntilARetryAnswers() {
        QFETCH(QString, path);
        QFETCH(QString, secao);
        ShellFixture shell;
        shell.login(1);
        // Only the section under test fails; the other section loads normally.
        shell.server().respondNext("GET", path, 1, 500, R"({"detail":"Banco indisponível."})");
        LiveConfigPage* page = abrirConfig(shell);
        const bool servidor = path == kConfig;
        // Widget names are built from the section name: "Falha" for the notice and "FalhaTentar"
        // for its retry button.
        const QString falha = secao + QStringLiteral("Falha");
        QVERIFY(visivel(page, falha));
        QVERIFY(page->findChild<NoticeCard*>(falha)->titleLabel()->text().endsWith(
            QStringLiteral("Banco indisponível.")));
        QVERIFY(!visivel(page, servidor ? QStringLiteral("config_intelbras_port")
                                        : QStringLiteral("config_smtp_host")));
        auto* salvar = page->findChild<QPushButton*>(servidor ? QStringLiteral("configSalvarServidor")
                                                              : QStringLiteral("configSalvarComunicacao"));
        // The save button is either disabled or hidden.
        QVERIFY(!salvar->isEnabled() || !salvar->isVisibleTo(page));
        // Calling the save routine directly still sends nothing, so the routine itself refuses to
        // save, not just the button.
        runTask(servidor ? page->_salvarServidor() : page->_salvarComunicacao());
        QCOMPARE(corpos(shell, "PATCH", path).size(), 0);

        // The retry's GET is answered normally, so the section loads and saving works again.
        QTest::mouseClick(page->findChild<QPushButton*>(falha + QStringLiteral("Tentar")), Qt::LeftButton);
        QTRY_VERIFY(servidor ? page->servidorCarregado() : page->comunicacaoCarregada());
        QVERIFY(!visivel(page, falha));
        QVERIFY(salvar->isEnabled() && salvar->isVisibleTo(page));
        runTask(servidor ? page->_salvarServidor() : page->_salvarComunicacao());
        QCOMPARE(corpos(shell, "PATCH", path).size(), 1);
    }

    void communicationSendsSecretsOnlyWhenTyped() {
        ShellFixture shell;
        shell.login(1);
        LiveConfigPage* page = abrirConfig(shell);
        // An empty SMTP port is sent as the default 587.
        escrever(page, QStringLiteral("smtp_port"), QString());
        escrever(page, QStringLiteral("smtp_host"), QStringLiteral("  smtp.central.com.br "));
        runTask(page->_salvarComunicacao());
        QCOMPARE(page->statusMessage(), QStringLiteral("Configuração de comunicação salva no servidor."));
        nlohmann::json enviado = corpos(shell, "PATCH", kComunicacao).last();
        QCOMPARE(enviado.at("smtp_port"), 587);
        QCOMPARE(enviado.at("smtp_host"), "smtp.central.com.br");
        // Secrets left empty are omitted, so the server keeps its stored values.
        QVERIFY(!enviado.contains("smtp_password"));
        QVERIFY(!enviado.contains("sms_api_key"));

        // A typed secret goes out as typed and is gone from the field once saved.
        escrever(page, QStringLiteral("smtp_password"), QStringLiteral(" s3gr3do "));
        runTask(page->_salvarComunicacao());
        enviado = corpos(shell, "PATCH", kComunicacao).last();
        QCOMPARE(enviado.at("smtp_password"), "***");
        // Unlike the host, the password goes out untrimmed, spaces included; the log keeps only a
        // masked copy and a way to check it.
        QVERIFY(ultimoPedido(shell, "PATCH", kComunicacao).secretWas("smtp_password", " s3gr3do "));
        QVERIFY(!enviado.contains("sms_api_key"));
        // Once saved, the password field is emptied and stays in password echo mode.
        QVERIFY(page->campo(QStringLiteral("smtp_password"))->text().isEmpty());
        QCOMPARE(page->campo(QStringLiteral("smtp_password"))->lineEdit()->echoMode(), QLineEdit::Password);

        // 70000 is above 65535, so it is refused and the PATCH count stays at 2.
        escrever(page, QStringLiteral("smtp_port"), QStringLiteral("70000"));
        runTask(page->_salvarComunicacao());
        QCOMPARE(page->statusMessage(), QStringLiteral("Porta SMTP inválida."));
        QCOMPARE(corpos(shell, "PATCH", kComunicacao).size(), 2);
    }

    void aNonAdministratorSeesTheSoundCardTheNoteAndSecurity() {
        ShellFixture shell;
        // Demo login 2 is not an administrator.
        shell.login(2);
        auto* page = static_cast<LiveConfigPage*>(shell.go(routes::liveConfig));
        QVERIFY(!page->isAdmin());
        QVERIFY(visivel(page, QStringLiteral("alertSoundSettingsCard")));
        QVERIFY(visivel(page, QStringLiteral("configServidorNaoAdmin")));
        QVERIFY(!visivel(page, QStringLiteral("configServidor")));
        QVERIFY(!visivel(page, QStringLiteral("configComunicacao")));
        QVERIFY(!visivel(page, QStringLiteral("configAtualizar")));
        // The demo server speaks plain HTTP.
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("configHttpsTitulo"))->text(),
                 QStringLiteral("Conexão HTTP"));
        QVERIFY(visivel(page, QStringLiteral("configJwt")));
    }

    void notificationSwitchesAreOnWithoutAPreference_data() {
        QTest::addColumn<bool>("vibra");
        QTest::newRow("computer without vibration") << false;
        QTest::newRow("device with vibration") << true;
    }
    void notificationSwitchesAreOnWithoutAPreference() {
        QFETCH(bool, vibra);
        ShellFixture shell;
        // The fake vibration support is set before login, so the notification page sees it from
        // the start.
        shell.services.fake.haptics->present = vibra;
        shell.login(2);
        auto* page = static_cast<LiveNotificacoesPage*>(shell.go(routes::liveNotificacoes));
        QVERIFY(page->notificacoes()->isChecked());
        QVERIFY(page->vibracao()->isChecked());
        // With no vibration support the switch is disabled but still shows on, and a note explains
        // why.
        QCOMPARE(page->vibracao()->isEnabled(), vibra);
        QCOMPARE(visivel(page, QStringLiteral("notificacoesSemVibracao")), !vibra);
        auto* config = abrirConfig(shell);
        QVERIFY(config->findChild<ToggleSwitch*>(QStringLiteral("somAlerta"))->isChecked());

        // Turning notifications off is stored at once.
        shell.go(routes::liveNotificacoes);
        // The page is fetched again after navigating instead of reusing the earlier pointer.
        page = static_cast<LiveNotificacoesPage*>(shell.page());
        page->notificacoes()->click();
        QTRY_VERIFY(!shell.app().alertNotifEnabled());
        QVERIFY(!page->notificacoes()->isChecked());
    }

    // "Iniciar com o computador" shows the system's setting, read again whenever the screen is
    // shown; a change the system refuses is said, and the switch goes back to the truth.
    void autostartSwitchFollowsTheSystem() {
        ShellFixture shell;
        shell.login(2);
        FakeAutostart& autostart = *shell.autostart;
        auto* page = static_cast<LiveNotificacoesPage*>(shell.go(routes::liveNotificacoes));
        QVERIFY(page->inicioAutomatico());
        QVERIFY(!page->inicioAutomatico()->isChecked());

        page->inicioAutomatico()->click();
        // The change reaches the fake system synchronously, so no wait is needed.
        QVERIFY(autostart.enabled);
        QVERIFY(page->inicioAutomatico()->isChecked());

        // Removed by hand meanwhile: off when the screen is shown again.
        autostart.enabled = false;
        // Hiding and showing the window makes the page read the system setting again.
        shell.window->hide();
        shell.window->show();
        QVERIFY(!page->inicioAutomatico()->isChecked());
        autostart.enabled = true;
        page = static_cast<LiveNotificacoesPage*>(shell.go(routes::liveNotificacoes));
        QVERIFY(page->inicioAutomatico()->isChecked());

        // The next change fails with this reason: the switch must stay on and the snack must quote
        // the reason after a fixed prefix.
        autostart.failure = QStringLiteral("não foi possível apagar korva.desktop (Permissão negada)");
        page->inicioAutomatico()->click();
        QVERIFY(autostart.enabled);
        QVERIFY(page->inicioAutomatico()->isChecked());
        QCOMPARE(shell.window->snackBar().current()->text,
                 QStringLiteral("Não foi possível alterar o início automático: não foi possível apagar "
                                "korva.desktop (Permissão negada)"));
        QCOMPARE(shell.window->snackBar().current()->kind, SnackBar::Kind::Error);
    }

    // An empty folder: the note, and "Testar som" plays the built-in siren. A file dropped in the
    // folder: "Atualizar lista" lists it, choosing it moves the mark and "Som em uso" at once.
    void soundCardChoosesAmongTheFolderFiles() {
        // The folder lives in the real Documents location, so it is emptied before the test and
        // again at its end.
        QDir(soundsFolder()).removeRecursively();
        ShellFixture shell;
        shell.login(2);
        auto* page = static_cast<LiveConfigPage*>(shell.go(routes::liveConfig));
        AlertSoundSettingsCard* card = page->soundCard();
        QTRY_VERIFY(!card->isLoading());
        QVERIFY(card->arquivos().isEmpty());
        QVERIFY(visivel(card, QStringLiteral("sonsVazio")));
        QCOMPARE(card->findChild<QLabel*>(QStringLiteral("sonsPasta"))->text(), soundsFolder());
        const qsizetype antes = shell.services.fake.audio->plays.size();
        card->findChild<QPushButton*>(QStringLiteral("sonsTestar"))->click();
        QTRY_VERIFY(shell.services.fake.audio->plays.size() > antes);
        // With no file chosen, the test plays the built-in siren.
        QCOMPARE(shell.services.fake.audio->plays.last().source, QStringLiteral("builtin"));
        // The answer comes once the output has consumed the sound.
        QTRY_VERIFY(shell.window->snackBar().current().has_value());
        QCOMPARE(shell.window->snackBar().current()->text, QStringLiteral("Som de teste reproduzido."));

        // The files are written in reverse name order to check that the list comes out sorted by
        // name.
        for (const char* nome : {"b_sirene.wav", "a_apito.mp3"}) {
            QFile f(QDir(soundsFolder()).filePath(QLatin1String(nome)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("RIFF");
        }
        card->findChild<QPushButton*>(QStringLiteral("sonsAtualizar"))->click();
        QTRY_COMPARE(card->findChildren<QRadioButton*>(QStringLiteral("somArquivo")).size(), 2);
        const QList<QRadioButton*> radios = card->findChildren<QRadioButton*>(QStringLiteral("somArquivo"));
        QCOMPARE(radios.at(0)->text(), QStringLiteral("a_apito.mp3"));
        // A listed file is not chosen until it is clicked.
        QVERIFY(!radios.at(0)->isChecked() && !radios.at(1)->isChecked());
        radios.at(1)->click();
        QTRY_VERIFY(radios.at(1)->isChecked());
        QVERIFY(!radios.at(0)->isChecked());
        QCOMPARE(shell.app().alertSoundFilePath(),
                 QDir(soundsFolder()).filePath(QStringLiteral("b_sirene.wav")));
        QCOMPARE(card->findChild<QLabel*>(QStringLiteral("somEmUso"))->text(),
                 shell.app().alertSoundFileLabel());
        QVERIFY(card->findChild<QLabel*>(QStringLiteral("somEmUso"))
                    ->text()
                    .contains(QStringLiteral("b_sirene")));

        // The default button clears the chosen file, leaving the path empty.
        card->findChild<QPushButton*>(QStringLiteral("sonsPadrao"))->click();
        QTRY_VERIFY(!shell.app().alertSoundFilePath());
        QVERIFY(!radios.at(1)->isChecked());
        QDir(soundsFolder()).removeRecursively();
    }

    // The console died while decoding the chosen sound: the card says why the built-in siren plays
    // instead, until the operator chooses that sound again.
    void soundCardTellsWhyTheChosenSoundIsNotPlayed() {
        QDir(soundsFolder()).removeRecursively();
        QVERIFY(QDir().mkpath(soundsFolder()));
        const QString sound = QDir(soundsFolder()).filePath(QStringLiteral("quebra.wav"));
        {
            QFile file(sound);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("RIFF");
        }
        // Leaves the note that marks this file as one whose decoding crashed the console.
        QVERIFY(test::leaveDeadDecodingNote(sound));
        ShellFixture shell;
        shell.login(2);
        // The file is stored as the chosen sound before the page opens.
        shell.services.demo.settings->setText(SettingsKeys::alertSoundFile, sound);
        auto* page = static_cast<LiveConfigPage*>(shell.go(routes::liveConfig));
        AlertSoundSettingsCard* card = page->soundCard();
        QTRY_VERIFY(!card->isLoading());
        QVERIFY(visivel(card, QStringLiteral("somRecusado")));
        QCOMPARE(card->findChild<QLabel*>(QStringLiteral("somRecusado"))->text(),
                 QStringLiteral("O som escolhido não foi carregado: o console foi encerrado enquanto o "
                                "decodificava. Escolha-o de novo ou outro som."));
        // A file marked this way is not prepared for playback.
        QVERIFY(!shell.services.fake.audio->prepared.contains(sound));

        QRadioButton* radio = card->findChild<QRadioButton*>(QStringLiteral("somArquivo"));
        QVERIFY(radio && radio->isChecked());
        // Choosing the sound again removes the note and prepares the file.
        radio->click();
        QTRY_VERIFY(!visivel(card, QStringLiteral("somRecusado")));
        QCOMPARE(shell.services.fake.audio->prepared.last(), sound);
        QDir(soundsFolder()).removeRecursively();
        // The guard file is gone once the sound has been prepared successfully.
        QVERIFY(!QFileInfo::exists(SoundDecodeGuard::defaultFile()));
    }

    void aFolderThatCannotBeMadeShowsTheError() {
        // Parent folder of Sons; a plain file is put in its place so the sounds folder cannot be
        // created.
        const QString korva = QFileInfo(soundsFolder()).absolutePath();
        QDir(korva).removeRecursively();
        QDir().mkpath(QFileInfo(korva).absolutePath());
        {
            QFile blocker(korva); // a file where the folder should be
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        ShellFixture shell;
        shell.login(2);
        auto* page = static_cast<LiveConfigPage*>(shell.go(routes::liveConfig));
        AlertSoundSettingsCard* card = page->soundCard();
        QTRY_VERIFY(!card->isLoading());
        // The card reports a generic list error and hides the folder label.
        QCOMPARE(card->erro(), QStringLiteral("Não foi possível carregar a lista de sons."));
        QVERIFY(visivel(card, QStringLiteral("sonsErro")));
        QVERIFY(!visivel(card, QStringLiteral("sonsPasta")));
        // Removes the blocking file so later tests can create the folder.
        QFile::remove(korva);
    }
};

// Supplies main() and runs the slots in declaration order; the .moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestConfigPages)
#include "test_config_pages.moc"
