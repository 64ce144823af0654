/*
 * Builds the "Cliente" tab as a scroll area whose column holds a header card, created once and
 * reached through headerCard(), and a sections layout that setDados rebuilds. setDados turns
 * everything it would show into one signature string and returns at once when it equals the last
 * one. Otherwise it empties the sections and appends, in order, the flags card, the info tiles,
 * the connection tiles, the contact cards and the communication rows. Contact buttons emit
 * enviarSolicitado with the contact's position in the list and the channel.
 */
#include "pages/ocorrencia_detalhe_page/ocorrencia_cliente_tab.h"
#include "components/ui_helpers.h"
#include "models/timestamp_text.h"

#include "pages/ocorrencia_detalhe_page/detalhe_widgets.h"
#include "pages/ocorrencia_detalhe_page/ocorrencia_header_card.h"
#include "shell/icons.h"
#include "shell/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korva {

namespace {
// The width limit handed to scrollingColumn for this tab's column.
constexpr int kOcorrenciaClienteMaxWidth = 960;
// The flags card uses fixed colours rather than AppTheme ones, so it looks the same under every
// theme.
const QColor kFlagFundo(0xFF, 0xF8, 0xE1);
const QColor kFlagTexto(0xFF, 0x6F, 0x00);
const QColor kFlagSubtexto(0x5D, 0x40, 0x37);

QPushButton* contatoButton(const QString& text, const QString& icon, const QString& variant,
                           QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setProperty("variant", variant);
    button->setCursor(Qt::PointingHandCursor);
    const AppColors& colors = AppTheme::current();
    button->setIcon(
        Icons::icon(icon, variant == QLatin1String("filled") ? colors.onPrimary : colors.accent, 18));
    button->setIconSize(QSize(18, 18));
    return button;
}
} // namespace

OcorrenciaClienteTab::OcorrenciaClienteTab(QWidget* parent)
    : QScrollArea(parent) {
    setObjectName(QStringLiteral("tabCliente"));
    QVBoxLayout* column = scrollingColumn(this, kOcorrenciaClienteMaxWidth);
    // The header and the sections container are parented to widget(), which scrollingColumn has to
    // provide before this point.
    m_header = new OcorrenciaHeaderCard(widget());
    column->addWidget(m_header);
    auto* sections = new QWidget(widget());
    // The sections get a container of their own so that clearLayout removes only them, never the
    // header card or the closing stretch.
    m_sections = new QVBoxLayout(sections);
    m_sections->setContentsMargins(0, 0, 0, 0);
    m_sections->setSpacing(8);
    column->addWidget(sections);
    column->addStretch(1);
}

QString OcorrenciaClienteTab::_telefoneContato(const nlohmann::json& contato) {
    // Example: celular "  " and telefone " 3333 " give "3333", because the blank celular is empty
    // after trimming.
    const QString celular = detalhe::textOf(contato, "celular").trimmed();
    if (!celular.isEmpty())
        return celular;
    return detalhe::textOf(contato, "telefone").trimmed();
}

void OcorrenciaClienteTab::setDados(const Dados& dados) {
    // The signature covers everything drawn below: the read-only flag, the sending marker
    // ("-none-" when absent, so an empty marker still differs), info, connection, contacts and
    // communications. With nothing set in read-only mode it is "ro|-none-||list|comunicacoeslist".
    // Since it is never empty, the first call always builds.
    QString signature = dados.somenteLeitura ? QStringLiteral("ro") : QStringLiteral("rw");
    signature += u'|' + dados.enviando.value_or(QStringLiteral("-none-"));
    signature += u'|' + (dados.info ? QString::fromStdString(dados.info->dump()) : QString());
    signature += u'|' + (dados.conexao ? QString::fromStdString(dados.conexao->dump()) : QString());
    signature += detalhe::signatureOf(dados.contatos) + QStringLiteral("|comunicacoes") +
                 detalhe::signatureOf(dados.comunicacoes);
    // Unchanged data leaves the current widgets in place, including any selected text and the
    // contact buttons.
    if (signature == m_signature)
        return;
    m_signature = signature;
    // The deletion is deferred inside clearLayout because the contact button whose click led to
    // this call may still be handling that click.
    detalhe::clearLayout(m_sections);
    QWidget* parent = m_sections->parentWidget();

    if (dados.info) {
        // The flags card appears only when flags_label has text, and it comes before the address
        // tiles.
        if (!detalhe::textOf(*dados.info, "flags_label").isEmpty())
            addFlags(*dados.info);
        const nlohmann::json& info = *dados.info;
        // Example: endereco "Rua A", numero "10", cidade "Centro" give "Rua A 10, Centro".
        const QString endereco = detalhe::textOf(info, "endereco") + u' ' + detalhe::textOf(info, "numero") +
                                 QStringLiteral(", ") + detalhe::textOf(info, "cidade");
        // Each row pairs an object name with the label and value of its tile, so every tile can be
        // found by name.
        const std::pair<const char*, std::pair<QString, QString>> linhas[] = {
            {"info_endereco", {tr("Endereço"), endereco}},
            {"info_telefones", {tr("Telefones"), detalhe::textOf(info, "telefones")}},
            {"info_palavraChave", {tr("Palavra-chave"), detalhe::textOf(info, "palavra_chave")}},
            {"info_empresa", {tr("Empresa"), detalhe::textOf(info, "empresa")}},
        };
        for (const auto& [name, linha] : linhas) {
            QWidget* tile = detalhe::infoTile(linha.first, linha.second, parent);
            tile->setObjectName(QLatin1String(name));
            m_sections->addWidget(tile);
        }
    }

    if (dados.conexao) {
        const nlohmann::json& conexao = *dados.conexao;
        m_sections->addWidget(makeDivider(parent));
        QLabel* titulo = detalhe::heading(tr("Conexão"), parent);
        titulo->setObjectName(QStringLiteral("conexaoTitulo"));
        m_sections->addWidget(titulo);
        const std::pair<const char*, std::pair<QString, QString>> linhas[] = {
            {"conexao_status", {tr("Status"), detalhe::textOf(conexao, "status")}},
            {"conexao_ip", {tr("IP"), detalhe::textOf(conexao, "ip")}},
            {"conexao_ultimo", {tr("Último sinal"), formatTimestamp(detalhe::textOf(conexao, "ultimo"))}},
        };
        for (const auto& [name, linha] : linhas) {
            QWidget* tile = detalhe::infoTile(linha.first, linha.second, parent);
            tile->setObjectName(QLatin1String(name));
            m_sections->addWidget(tile);
        }
    }

    if (!dados.contatos.isEmpty()) {
        m_sections->addWidget(makeDivider(parent));
        QLabel* titulo = detalhe::heading(tr("Contatos"), parent);
        titulo->setObjectName(QStringLiteral("contatosTitulo"));
        m_sections->addWidget(titulo);
        // The index is the contact's position in dados.contatos, the same number enviarSolicitado
        // later reports.
        for (qsizetype i = 0; i < dados.contatos.size(); ++i)
            addContato(int(i), dados.contatos.at(i), dados);
    }

    if (!dados.comunicacoes.isEmpty()) {
        m_sections->addWidget(makeDivider(parent));
        QLabel* titulo = detalhe::heading(tr("Comunicações"), parent);
        titulo->setObjectName(QStringLiteral("comunicacoesTitulo"));
        m_sections->addWidget(titulo);
        for (qsizetype i = 0; i < dados.comunicacoes.size(); ++i)
            addComunicacao(int(i), dados.comunicacoes.at(i));
    }
}

void OcorrenciaClienteTab::addFlags(const nlohmann::json& info) {
    QWidget* parent = m_sections->parentWidget();
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("clienteFlags"));
    card->setStyleSheet(
        QStringLiteral("QFrame#clienteFlags { background: %1; border: none; border-radius: 12px; }")
            .arg(AppTheme::css(kFlagFundo)));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(16);
    auto* icon = plainLabel(card);
    icon->setPixmap(Icons::pixmap(QStringLiteral("flag"), kFlagTexto, 24));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* titulo = makeLabel(tr("Flags ativas: ") + detalhe::textOf(info, "flags_label"),
                               AppTheme::font(TypeStyle::bodyLarge, 600), kFlagTexto, card);
    titulo->setObjectName(QStringLiteral("clienteFlagsTitulo"));
    titulo->setWordWrap(true);
    texts->addWidget(titulo);
    QLabel* sub = makeLabel(tr("Disparos podem estar suprimidos conforme a flag do cliente."),
                            AppTheme::font(TypeStyle::bodyMedium), kFlagSubtexto, card);
    sub->setWordWrap(true);
    texts->addWidget(sub);
    row->addLayout(texts, 1);
    m_sections->addWidget(card);
}

void OcorrenciaClienteTab::addContato(int index, const nlohmann::json& contato, const Dados& dados) {
    const AppColors& colors = AppTheme::current();
    // The position becomes the suffix of this contact's object names, e.g. contact 2 gets
    // "contatoCard_2" and "contatoSms_2".
    const QString key = QString::number(index);
    const QString nome = detalhe::textOf(contato, "nome");
    const QString telefone = _telefoneContato(contato);
    const QString email = detalhe::textOf(contato, "email").trimmed();
    const QString local = detalhe::textOf(contato, "local");

    auto* card = new QFrame(m_sections->parentWidget());
    card->setObjectName(QStringLiteral("contatoCard_") + key);
    card->setProperty("card", QStringLiteral("plain"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(2);
    QLabel* titulo = makeLabel(nome, AppTheme::font(TypeStyle::bodyLarge, 700), colors.primaryText, card);
    titulo->setObjectName(QStringLiteral("contatoNome"));
    layout->addWidget(titulo);
    // Adds one selectable, wrapped detail line; it captures the card and its layout by reference,
    // which is fine because it is used only during this call.
    const auto linha = [&](const char* name, const QString& text) {
        QLabel* l = makeLabel(text, AppTheme::font(TypeStyle::bodyMedium), colors.secondaryText, card);
        l->setObjectName(QLatin1String(name));
        l->setWordWrap(true);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(l);
    };
    if (!telefone.isEmpty())
        linha("contatoTelefone", tr("Tel: ") + telefone);
    if (!email.isEmpty())
        linha("contatoEmail", tr("E-mail: ") + email);
    if (!local.isEmpty())
        linha("contatoLocal", local);

    // Buttons appear only in an editable view and only when there is a channel to use: SMS and
    // call need a phone, e-mail needs an address.
    if (!dados.somenteLeitura && (!telefone.isEmpty() || !email.isEmpty())) {
        // A send under way to this contact disables its buttons.
        const bool enviando = dados.enviando && dados.enviando->endsWith(u'-' + nome);
        auto* buttons = new QHBoxLayout;
        buttons->setContentsMargins(0, 8, 0, 0);
        buttons->setSpacing(8);
        const auto add = [&](const QString& text, const QString& icon, const QString& variant,
                             const char* name, const QString& canal) {
            QPushButton* button = contatoButton(text, icon, variant, card);
            button->setObjectName(QLatin1String(name) + key);
            button->setEnabled(!enviando);
            // index and canal are captured by value because the button outlives this call.
            connect(button, &QPushButton::clicked, this,
                    [this, index, canal] { Q_EMIT enviarSolicitado(index, canal); });
            buttons->addWidget(button);
        };
        // The buttons are added in the order SMS, E-mail, Ligar, and the stretch after them keeps
        // them to the left.
        if (!telefone.isEmpty())
            add(tr("SMS"), QStringLiteral("sms"), QStringLiteral("outlined"), "contatoSms_",
                QStringLiteral("sms"));
        if (!email.isEmpty())
            add(tr("E-mail"), QStringLiteral("email"), QStringLiteral("outlined"), "contatoEnviarEmail_",
                QStringLiteral("email"));
        if (!telefone.isEmpty())
            add(tr("Ligar"), QStringLiteral("phone"), QStringLiteral("filled"), "contatoLigar_",
                QStringLiteral("ligacao"));
        buttons->addStretch(1);
        layout->addLayout(buttons);
    }
    m_sections->addWidget(card);
}

void OcorrenciaClienteTab::addComunicacao(int index, const nlohmann::json& registro) {
    const AppColors& colors = AppTheme::current();
    // The type is upper-cased so that "sms" and "Sms" match; any other type, including an empty
    // one, gets the phone icon.
    const QString tipo = detalhe::textOf(registro, "tipo").toUpper();
    const QString icone = tipo == QLatin1String("SMS")     ? QStringLiteral("message")
                          : tipo == QLatin1String("EMAIL") ? QStringLiteral("email")
                                                           : QStringLiteral("phone");
    auto* row = new QWidget(m_sections->parentWidget());
    row->setObjectName(QStringLiteral("comunicacao_") + QString::number(index));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(16);
    auto* icon = plainLabel(row);
    icon->setObjectName(QStringLiteral("comunicacaoIcone"));
    // The chosen icon name is also stored as a property of the label, so it can be read back
    // without inspecting the pixmap.
    icon->setProperty("icone", icone);
    icon->setPixmap(Icons::pixmap(icone, colors.secondaryText, 22));
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    // Example: tipo "sms", destino "1199", status "enviado" give "SMS → 1199 (enviado)".
    QLabel* titulo = makeLabel(tipo + QStringLiteral(" → ") + detalhe::textOf(registro, "destino") +
                                   QStringLiteral(" (") + detalhe::textOf(registro, "status") + u')',
                               AppTheme::font(TypeStyle::bodyMedium, 500), colors.primaryText, row);
    titulo->setObjectName(QStringLiteral("comunicacaoTitulo"));
    titulo->setWordWrap(true);
    texts->addWidget(titulo);
    QStringList partes;
    const QString detalheTexto = detalhe::textOf(registro, "detalhe");
    const QString criadoEm = detalhe::textOf(registro, "criado_em");
    // Only the parts that are present are joined with " · "; when both are missing the line is
    // empty.
    if (!detalheTexto.isEmpty())
        partes << detalheTexto;
    if (!criadoEm.isEmpty())
        partes << formatTimestamp(criadoEm);
    QLabel* sub = makeLabel(partes.join(QStringLiteral(" · ")), AppTheme::font(TypeStyle::bodySmall),
                            colors.secondaryText, row);
    sub->setObjectName(QStringLiteral("comunicacaoDetalhe"));
    // The tooltip takes the raw criado_em text, not the formatted one shown in the line.
    sub->setToolTip(plainToolTip(criadoEm));
    sub->setWordWrap(true);
    texts->addWidget(sub);
    layout->addLayout(texts, 1);
    m_sections->addWidget(row);
}

} // namespace korva
