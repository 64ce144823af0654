#include "pages/live_conexoes_page/conexao_status.h"

#include "models/fabricantes.h"
#include "shell/theme.h"

#include <QHash>

namespace korva::conexoes {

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

QStringList statusesOf(const std::optional<QString>& filtro) {
    if (!filtro)
        return {};
    if (*filtro == QLatin1String("offline_all"))
        return {QStringLiteral("sem_sinal"), QStringLiteral("offline"), QStringLiteral("bloqueado")};
    static const QStringList proprios = {QStringLiteral("online"), QStringLiteral("sem_sinal"),
                                         QStringLiteral("offline"), QStringLiteral("bloqueado")};
    return proprios.contains(*filtro) ? QStringList{*filtro} : QStringList{};
}

QString titulo(const std::optional<QString>& filtro) {
    if (filtro == QLatin1String("online"))
        return QStringLiteral("Conexões Online");
    if (filtro == QLatin1String("offline"))
        return QStringLiteral("Desconectados");
    if (filtro == QLatin1String("offline_all"))
        return QStringLiteral("Sem sinal / Offline");
    return QStringLiteral("Conexões IP");
}

std::optional<QString> filtroDaRota(const QString& status) {
    if (status.isEmpty())
        return std::nullopt;
    return status == QLatin1String("offline") ? QStringLiteral("offline_all") : status;
}

qint64 chave(const ConexaoModel& c) {
    if (c.id > 0)
        return c.id;
    const QString texto = c.codigo_conta_detectada.value_or(QString()) + u'|' + c.ip + u'|' +
                          c.mac_detectado.value_or(QString()) + u'|' +
                          QString::number(c.cliente_id.value_or(0));
    return -qint64(qHash(texto) & 0x7fffffffffffLL) - 1;
}

qint64 chave(const IpBloqueadoModel& b) {
    const QString texto = b.fabricante + u'|' + b.ip + u'|' + b.mac.value_or(QString());
    return qint64(qHash(texto) & 0x7fffffffffffLL) + 1;
}

CardRow row(const ConexaoModel& c) {
    const VisualStatus visual = visualStatus(c.status);
    CardRow row;
    row.id = chave(c);
    const QString conta = c.codigo_conta_detectada.value_or(QString()).trimmed();
    const QString nome = c.cliente_nome.value_or(QString()).trimmed();
    row.title = !conta.isEmpty() && !nome.isEmpty() ? conta + QStringLiteral(" — ") + nome
                : !conta.isEmpty()                  ? conta
                : !nome.isEmpty()                   ? nome
                                                    : QStringLiteral("Sem cadastro");
    row.subtitle = visual.label + QStringLiteral(" · ") + Fabricantes::label(c.fabricante) +
                   QStringLiteral(" · ") + (c.ip.isEmpty() ? QStringLiteral("sem IP") : c.ip);
    if (c.mac_detectado && !c.mac_detectado->isEmpty())
        row.subtitle += QStringLiteral(" · ") + *c.mac_detectado;
    row.badgeIcon = visual.icon;
    row.badgeColor = visual.color;
    row.trailingIcon = c.temRegistroTcp() ? QStringLiteral("chevron_right") : QStringLiteral("info");
    if (!c.temRegistroTcp())
        row.trailingTooltip = QStringLiteral("Sem registro TCP");
    row.filterKey = c.status;
    QStringList partes;
    for (const std::optional<QString>& parte :
         {c.codigo_conta_detectada, c.cliente_nome, std::optional<QString>(c.ip), c.mac_detectado,
          std::optional<QString>(c.fabricante), std::optional<QString>(c.status)}) {
        if (parte && !parte->isEmpty())
            partes << *parte;
    }
    row.searchText = partes.join(u' ').toLower();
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

} // namespace korva::conexoes
