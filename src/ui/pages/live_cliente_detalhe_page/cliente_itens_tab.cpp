/*
 * The cliente_itens functions describe five kinds of client sub-item from their JSON: the texts,
 * the list row, the edit title and the dialog fields, each chosen by a switch on the kind.
 * ClienteItensTab keeps the items the screen passes to setItens, turns each one into a row through
 * row(), and turns list gestures into signals that carry the row id. item(id) finds the stored
 * JSON again so the screen can fill a dialog or a confirmation. The tab opens no dialog and sends
 * no request; it only asks the screen to do so.
 */
#include "pages/live_cliente_detalhe_page/cliente_itens_tab.h"

#include "components/record_list_view.h"
#include "models/payload_values.h"
#include "shell/icons.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace korva {

namespace cliente_itens {

namespace {
using Kind = FormDialog::Kind;
using payload::text;
using payload::textForm;

// A member as a field shows it: absent or null gives `absent`.
QString fieldText(const nlohmann::json* item, const char* key, const QString& absent = {}) {
    // A null item means a new one, so the field gets its default. An existing item whose member is
    // missing or null gets the same default, so editing a sector without "zona_fim" shows "999".
    if (!item)
        return absent;
    const nlohmann::json& value = payload::member(*item, key);
    return value.is_null() ? absent : textForm(value);
}

// Used only to decide whether an optional part of a subtitle or an address is shown.
bool hasText(const nlohmann::json& item, const char* key) {
    return !text(item, key).isEmpty();
}

} // namespace

// The five sets are built once on the first call, so the returned reference stays valid for the
// rest of the program.
const Textos& textos(Tipo tipo) {
    static const Textos setores{QStringLiteral("Setores"), QStringLiteral("Novo Setor"),
                                QStringLiteral("Nenhum Setor cadastrado."), QStringLiteral("Novo setor"),
                                QStringLiteral("Excluir setor")};
    // The label is used as it is: "Nenhum Zona cadastrado." is the system's own text.
    static const Textos zonas{QStringLiteral("Zonas"), QStringLiteral("Novo Zona"),
                              QStringLiteral("Nenhum Zona cadastrado."), QStringLiteral("Nova zona"),
                              QStringLiteral("Excluir zona")};
    static const Textos usuarios{QStringLiteral("Usuários"), QStringLiteral("Novo Usuário"),
                                 QStringLiteral("Nenhum Usuário cadastrado."), QStringLiteral("Novo usuário"),
                                 QStringLiteral("Excluir usuário")};
    static const Textos contatos{QStringLiteral("Contatos"), QStringLiteral("Novo Contato"),
                                 QStringLiteral("Nenhum Contato cadastrado."), QStringLiteral("Novo contato"),
                                 QStringLiteral("Excluir contato")};
    static const Textos cameras{QStringLiteral("Câmeras"), QStringLiteral("Nova câmera"),
                                QStringLiteral("Nenhuma câmera cadastrada."), QStringLiteral("Nova câmera"),
                                QStringLiteral("Excluir câmera")};
    switch (tipo) {
    case Tipo::Setores:
        return setores;
    case Tipo::Zonas:
        return zonas;
    case Tipo::Usuarios:
        return usuarios;
    case Tipo::Contatos:
        return contatos;
    case Tipo::Cameras:
        // Cameras breaks out so that the function ends on a return; any value not named in the
        // switch also gets the camera texts.
        break;
    }
    return cameras;
}

// Cameras have no "nome"; their "local" is both the row title and the name in the deletion
// question.
QString nome(Tipo tipo, const nlohmann::json& item) {
    return text(item, tipo == Tipo::Cameras ? "local" : "nome");
}

RecordRow row(Tipo tipo, const nlohmann::json& item) {
    RecordRow row;
    // An id that is missing or unreadable gives 0 instead of leaving the row without an id.
    row.id = payload::idFrom(payload::member(item, "id")).value_or(0);
    row.title = nome(tipo, item);
    switch (tipo) {
    case Tipo::Setores:
        // With zona_inicio 1 and zona_fim 8 the subtitle reads "Zonas 1–8"; missing bounds leave
        // the dash between empty texts.
        row.subtitle = QStringLiteral("Zonas ") + fieldText(&item, "zona_inicio") + QStringLiteral("–") +
                       fieldText(&item, "zona_fim");
        break;
    case Tipo::Zonas:
        // Number 3 with equipment "PIR" gives "Zona 3 | PIR"; empty equipment leaves just "Zona
        // 3".
        row.subtitle = QStringLiteral("Zona ") + fieldText(&item, "numero");
        if (hasText(item, "equipamento"))
            row.subtitle += QStringLiteral(" | ") + text(item, "equipamento");
        break;
    case Tipo::Usuarios: {
        row.subtitle = QStringLiteral("Cód. ") + fieldText(&item, "codigo_usuario");
        const nlohmann::json& ativo = payload::member(item, "ativo");
        // Only an explicit false marks the user inactive; a missing or non-boolean "ativo" is
        // shown as active, the same rule campos uses for the switch.
        if (ativo.is_boolean() && !ativo.get<bool>())
            row.subtitle += QStringLiteral(" (inativo)");
        break;
    }
    case Tipo::Contatos:
        // Phone and mobile are joined by a space even when one is empty; the place follows after a
        // dash only when present.
        row.subtitle = text(item, "telefone") + u' ' + text(item, "celular");
        if (hasText(item, "local"))
            row.subtitle += QStringLiteral(" — ") + text(item, "local");
        break;
    case Tipo::Cameras:
        // The stream address comes first, then the IP, else an empty subtitle.
        row.subtitle = hasText(item, "stream_url")    ? text(item, "stream_url")
                       : hasText(item, "endereco_ip") ? text(item, "endereco_ip")
                                                      : QString();
        break;
    }
    return row;
}

QString editarTitulo(Tipo tipo, const nlohmann::json& item) {
    switch (tipo) {
    case Tipo::Setores:
        return QStringLiteral("Editar setor");
    case Tipo::Zonas:
        return QStringLiteral("Editar zona");
    case Tipo::Usuarios:
        // Users carry their code in the title, since the edit fields do not include it.
        return QStringLiteral("Editar usuário ") + fieldText(&item, "codigo_usuario");
    case Tipo::Contatos:
        return QStringLiteral("Editar contato");
    case Tipo::Cameras:
        break;
    }
    return QStringLiteral("Editar câmera");
}

QList<FormDialog::Field> campos(Tipo tipo, const nlohmann::json* item) {
    // Each field takes its value from the item, or the given default when the item is null or
    // lacks the member.
    const auto field = [item](const char* key, const QString& label, const QString& absent = {}) {
        return FormDialog::Field{QLatin1String(key), label, fieldText(item, key, absent)};
    };
    switch (tipo) {
    case Tipo::Setores:
        // A new sector starts with the full zone range 1 to 999.
        return {field("nome", QStringLiteral("Nome")),
                field("zona_inicio", QStringLiteral("Zona início"), QStringLiteral("1")),
                field("zona_fim", QStringLiteral("Zona fim"), QStringLiteral("999"))};
    case Tipo::Zonas:
        // The "0" default applies only when editing an item without a number; a new zone starts
        // with an empty number.
        return {field("numero", QStringLiteral("Número"), item ? QStringLiteral("0") : QString()),
                field("nome", QStringLiteral("Nome")), field("equipamento", QStringLiteral("Equipamento"))};
    case Tipo::Usuarios: {
        // A new user is created with its code; editing drops the code field and adds the keyword
        // and the active switch.
        if (!item)
            return {field("codigo_usuario", QStringLiteral("Código")), field("nome", QStringLiteral("Nome")),
                    field("telefone", QStringLiteral("Telefone")),
                    field("celular", QStringLiteral("Celular"))};
        // Absent counts as active, as the list shows it: saving untouched must not deactivate.
        const nlohmann::json& ativo = payload::member(*item, "ativo");
        // ligado is false only for an explicit false "ativo".
        const bool ligado = !(ativo.is_boolean() && !ativo.get<bool>());
        return {field("nome", QStringLiteral("Nome")),
                field("telefone", QStringLiteral("Telefone")),
                field("celular", QStringLiteral("Celular")),
                field("palavra_chave", QStringLiteral("Palavra-chave")),
                {QStringLiteral("ativo"),
                 QStringLiteral("Ativo"),
                 ligado ? QStringLiteral("true") : QStringLiteral("false"),
                 {},
                 Kind::Switch}};
    }
    case Tipo::Contatos:
        // A new contact asks for four fields; editing also offers extension and e-mail.
        if (!item)
            return {field("nome", QStringLiteral("Nome")), field("telefone", QStringLiteral("Telefone")),
                    field("celular", QStringLiteral("Celular")), field("local", QStringLiteral("Local"))};
        return {field("nome", QStringLiteral("Nome")),   field("telefone", QStringLiteral("Telefone")),
                field("ramal", QStringLiteral("Ramal")), field("celular", QStringLiteral("Celular")),
                field("local", QStringLiteral("Local")), field("email", QStringLiteral("E-mail"))};
    case Tipo::Cameras:
        break;
    }
    // The edit dialog prefers the IP address, the row the stream address.
    QString endereco;
    // One "endereco" field stands for both addresses: an IP when the item has one, otherwise its
    // stream address; a new camera starts empty.
    if (item)
        endereco = hasText(*item, "endereco_ip") ? text(*item, "endereco_ip") : text(*item, "stream_url");
    return {field("local", QStringLiteral("Local")),
            field("equipamento", QStringLiteral("Equipamento")),
            {QStringLiteral("endereco"), QStringLiteral("IP / RTSP"), endereco}};
}

} // namespace cliente_itens

ClienteItensTab::ClienteItensTab(cliente_itens::Tipo tipo, QWidget* parent)
    : QWidget(parent)
    , m_tipo(tipo) {
    const cliente_itens::Textos& textos = cliente_itens::textos(tipo);
    // One centred column, as wide as the other tabs at most.
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* column = new QWidget(this);
    column->setMaximumWidth(960);
    outer->addWidget(column);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 12, 16, 0);
    layout->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->addStretch(1);
    auto* novo = new QPushButton(Icons::icon(QStringLiteral("add"), AppTheme::current().onPrimary),
                                 textos.novo, column);
    novo->setObjectName(QStringLiteral("itensNovo"));
    novo->setProperty("variant", QStringLiteral("filled"));
    // Kept from being an auto-default button, so Enter inside the tab does not press it.
    novo->setAutoDefault(false);
    connect(novo, &QPushButton::clicked, this, &ClienteItensTab::novoPedido);
    top->addWidget(novo);
    layout->addLayout(top);

    m_lista = new RecordListView(column);
    m_lista->setObjectName(QStringLiteral("itensLista"));
    m_lista->setEmptyText(textos.vazio);
    // The ids "editar" and "excluir" must match the test in the actionTriggered handler below.
    m_lista->setActions(
        {{QStringLiteral("editar"), QStringLiteral("edit"), {}, tr("Editar")},
         {QStringLiteral("excluir"), QStringLiteral("delete"), StateColors::red, tr("Excluir")}});
    connect(m_lista, &RecordListView::activated, this, &ClienteItensTab::editarPedido);
    connect(m_lista, &RecordListView::deleteRequested, this, &ClienteItensTab::excluirPedido);
    // Any action other than "editar" is taken as a delete; only these two are registered.
    connect(m_lista, &RecordListView::actionTriggered, this, [this](qint64 id, const QString& action) {
        if (action == QLatin1String("editar"))
            Q_EMIT editarPedido(id);
        else
            Q_EMIT excluirPedido(id);
    });
    layout->addWidget(m_lista, 1);
}

void ClienteItensTab::setItens(const QList<nlohmann::json>& itens) {
    // The items are kept in the same order as the rows, so ids can be looked up again.
    m_itens = itens;
    QList<RecordRow> rows;
    rows.reserve(itens.size());
    for (const nlohmann::json& item : itens)
        rows.append(cliente_itens::row(m_tipo, item));
    m_lista->setRows(std::move(rows));
}

// Linear search; the first item whose id matches wins. The pointer stays valid only until the next
// setItens replaces the list.
const nlohmann::json* ClienteItensTab::item(qint64 id) const {
    for (const nlohmann::json& item : m_itens) {
        if (payload::idFrom(payload::member(item, "id")) == id)
            return &item;
    }
    return nullptr;
}

} // namespace korva
