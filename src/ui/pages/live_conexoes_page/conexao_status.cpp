/*
 * Turns connection and blocked-address records into list cards, and maps status strings and route
 * filters to colors, icons, titles and accepted statuses. chave() gives each card a stable key,
 * and row() builds the card's title, subtitle, badge and a lower-cased search text. ConexaoRows
 * keeps the last list and a hash from key to position in it. Its update() returns every key in
 * order but rebuilds a card only when the card is new, repeated or changed in a shown field.
 * conexao() then looks up records by the same key.
 */
#include "pages/live_conexoes_page/conexao_status.h"

#include "models/fabricantes.h"
#include "shell/theme.h"

#include <QHash>
#include <QStringBuilder>

namespace korva::conexoes {

// Unknown statuses fall through to grey with the raw status as the label, so a value without a
// mapping still appears as the server sent it.
VisualStatus visualStatus(const QString& status) {
    if (status == QLatin1String("online"))
        return {StateColors::green, QStringLiteral("cloud_done"), QStringLiteral("Online")};
    if (status == QLatin1String("bloqueado"))
        return {StateColors::red, QStringLiteral("block"), QStringLiteral("Bloqueado")};
    if (status == QLatin1String("sem_sinal"))
        return {StateColors::orange, QStringLiteral("wifi_off"), QStringLiteral("Sem sinal")};
    if (status == QLatin1String("offline"))
        return {StateColors::deepOrange, QStringLiteral("cloud_off"), QStringLiteral("Desconectado")};
    return {StateColors::grey, QStringLiteral("cloud_off"), status};
}

// No filter, and any key outside the four statuses, both give an empty list, which shows every
// connection. "offline_all" is the only key that widens to several statuses.
QStringList statusesOf(const std::optional<QString>& filtro) {
    if (!filtro)
        return {};
    if (*filtro == QLatin1String("offline_all"))
        return {QStringLiteral("sem_sinal"), QStringLiteral("offline"), QStringLiteral("bloqueado")};
    static const QStringList proprios = {QStringLiteral("online"), QStringLiteral("sem_sinal"),
                                         QStringLiteral("offline"), QStringLiteral("bloqueado")};
    return proprios.contains(*filtro) ? QStringList{*filtro} : QStringList{};
}

// An empty optional compares unequal to every string, so no filter ends on the generic title, as
// do "sem_sinal" and "bloqueado".
QString titulo(const std::optional<QString>& filtro) {
    if (filtro == QLatin1String("online"))
        return QStringLiteral("Conexões Online");
    if (filtro == QLatin1String("offline"))
        return QStringLiteral("Desconectados");
    if (filtro == QLatin1String("offline_all"))
        return QStringLiteral("Sem sinal / Offline");
    return QStringLiteral("Conexões IP");
}

// A route's "offline" becomes "offline_all": statusesOf() then accepts sem_sinal, offline and
// bloqueado, and titulo() gives "Sem sinal / Offline". The "offline" chip sets the narrow filter
// directly and never passes through here.
std::optional<QString> filtroDaRota(const QString& status) {
    if (status.isEmpty())
        return std::nullopt;
    return status == QLatin1String("offline") ? QStringLiteral("offline_all") : status;
}

// Record ids are positive, and the masked hash is non-negative, so negating it and subtracting one
// gives keys of -1 or less that never equal a record id. Two recordless connections with the same
// account, IP, MAC and client share a key.
qint64 chave(const ConexaoModel& c) {
    if (c.id > 0)
        return c.id;
    const QString texto = c.codigo_conta_detectada.value_or(QString()) + u'|' + c.ip + u'|' +
                          c.mac_detectado.value_or(QString()) + u'|' +
                          QString::number(c.cliente_id.value_or(0));
    return -qint64(qHash(texto) & 0x7fffffffffffLL) - 1;
}

// Masked and plus one, these keys are 1 or more; they go to the separate blocked model, so equal
// values there and among connection ids do not meet.
qint64 chave(const IpBloqueadoModel& b) {
    const QString texto = b.fabricante + u'|' + b.ip + u'|' + b.mac.value_or(QString());
    return qint64(qHash(texto) & 0x7fffffffffffLL) + 1;
}

namespace {
// QString::toLower() of `text` appended, without its per-string table walk for the usual
// characters (a reload lowers thousands of these). Surrogate pairs and U+0130, whose lower case is
// not one BMP character, go to Qt for the rest of the text.
void appendLower(QString& out, const QString& text) {
    // ASCII capitals shift by 'a' - 'A' ('Q' becomes 'q'); other BMP characters use QChar's
    // single-character lower case.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u < 0x80) {
            out += QChar(u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u);
        } else if (QChar::isSurrogate(u) || u == 0x130) {
            // Qt lowers the whole rest of the text at once and the loop ends, so the remaining
            // characters are not appended twice.
            out += QStringView(text).mid(i).toString().toLower();
            return;
        } else {
            out += QChar(u).toLower();
        }
    }
}
} // namespace

// Example: account "0123" with name "Loja" gives the title "0123 — Loja". Only one of them gives
// that one alone, and neither gives "Sem cadastro". The subtitle joins the status label, the
// manufacturer label, the IP or "sem IP", and the MAC when there is one.
CardRow row(const ConexaoModel& c) {
    const VisualStatus visual = visualStatus(c.status);
    CardRow row;
    row.id = chave(c);
    const QString conta = c.codigo_conta_detectada.value_or(QString()).trimmed();
    const QString nome = c.cliente_nome.value_or(QString()).trimmed();
    // Built in one allocation each (QStringBuilder): a reload builds thousands of these.
    if (!conta.isEmpty() && !nome.isEmpty())
        row.title = conta % u" — " % nome;
    else
        row.title = !conta.isEmpty() ? conta : !nome.isEmpty() ? nome : QStringLiteral("Sem cadastro");
    const QString mac =
        c.mac_detectado && !c.mac_detectado->isEmpty() ? u" · " % *c.mac_detectado : QString();
    row.subtitle = visual.label % u" · " % Fabricantes::label(c.fabricante) % u" · " %
                   (c.ip.isEmpty() ? QStringLiteral("sem IP") : c.ip) % mac;
    row.badgeIcon = visual.icon;
    row.badgeColor = visual.color;
    row.trailingIcon = c.temRegistroTcp() ? QStringLiteral("chevron_right") : QStringLiteral("info");
    if (!c.temRegistroTcp())
        row.trailingTooltip = QStringLiteral("Sem registro TCP");
    row.filterKey = c.status;
    QString busca;
    busca.reserve(96);
    const auto parte = [&busca](const QString& texto) {
        if (texto.isEmpty())
            return;
        if (!busca.isEmpty())
            busca += u' ';
        appendLower(busca, texto);
    };
    parte(c.codigo_conta_detectada.value_or(QString()));
    parte(c.cliente_nome.value_or(QString()));
    parte(c.ip);
    parte(c.mac_detectado.value_or(QString()));
    parte(c.fabricante);
    parte(c.status);
    row.searchText = std::move(busca);
    return row;
}

CardRow row(const IpBloqueadoModel& b) {
    CardRow row;
    row.id = chave(b);
    row.title = b.ip;
    row.subtitle = b.fabricante.toUpper();
    if (b.mac && !b.mac->isEmpty())
        row.subtitle += QStringLiteral(" · MAC ") + *b.mac;
    if (b.codigo_conta)
        row.subtitle += QStringLiteral(" · Conta ") + *b.codigo_conta;
    row.detail = b.motivo.value_or(QString());
    row.badgeIcon = QStringLiteral("block");
    row.badgeColor = StateColors::red;
    row.trailingIcon = QStringLiteral("lock_open");
    row.trailingTooltip = QStringLiteral("Desbloquear");
    row.trailingIsAction = true;
    return row;
}

namespace {
// Every field row(ConexaoModel) reads.
bool sameCard(const ConexaoModel& a, const ConexaoModel& b) {
    return a.id == b.id && a.status == b.status && a.ip == b.ip && a.fabricante == b.fabricante &&
           a.codigo_conta_detectada == b.codigo_conta_detectada && a.cliente_nome == b.cliente_nome &&
           a.mac_detectado == b.mac_detectado;
}
} // namespace

RowUpdate<CardRow> ConexaoRows::update(const QList<ConexaoModel>& lista) {
    // A fresh round number marks the entries met in this call; an entry whose seen differs from it
    // after the loop has left the list.
    const quint32 round = ++m_round;
    RowUpdate<CardRow> update;
    update.ids.reserve(lista.size());
    qsizetype distinct = 0;
    if (m_entries.isEmpty())
        m_entries.reserve(lista.size());
    for (qsizetype i = 0; i < lista.size(); ++i) {
        const ConexaoModel& c = lista.at(i);
        const qint64 key = chave(c);
        update.ids.append(key);
        auto it = m_entries.find(key);
        if (it == m_entries.end()) {
            m_entries.emplace(key, Entry{i, round});
            ++distinct;
            update.built.append({i, row(c)});
            continue;
        }
        // A key met twice in one list is built each time: the model keeps one row per id.
        const bool repeated = it->seen == round;
        // m_lista is still the previous list here, and it->at is the position there, so the
        // comparison is old record against new. The assignment after the loop must stay after it.
        if (repeated || !sameCard(m_lista.at(it->at), c))
            update.built.append({i, row(c)});
        it->at = i;
        distinct += !repeated;
        it->seen = round;
    }
    m_lista = lista;
    // distinct counts the keys met in this round, and each of them is in m_entries, so equal sizes
    // mean none is stale. Example: keys 5, 7 and 9 before and a list [7, 5] leave distinct at 2
    // against 3 entries, so 9 is removed.
    if (m_entries.size() != distinct) {
        // Connections that left the list.
        m_entries.removeIf([round](const auto& entry) { return entry.value().seen != round; });
    }
    return update;
}

// Positions were set against the list now kept in m_lista, so the pointer holds only until the
// next update() replaces that list.
const ConexaoModel* ConexaoRows::conexao(qint64 chave) const {
    const auto it = m_entries.constFind(chave);
    return it == m_entries.cend() ? nullptr : &m_lista.at(it->at);
}

} // namespace korva::conexoes
