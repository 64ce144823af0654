/*
 * Turns occurrences into display rows for one list style and serves them through item roles.
 * setOcorrencias builds a Row for each occurrence up to the limit with rowFor, which depends only
 * on the style, the occurrence and the Context, then hands the whole list to replaceRows from
 * KeyedListModel. data reads only those precomputed rows, so painting does no formatting, and
 * roleNames exposes the same custom roles under string names.
 */
#include "components/ocorrencia_list_model.h"
#include "components/ui_helpers.h"

#include "models/timestamp_text.h"

#include "shell/theme.h"

namespace korva {

namespace {
// The client's name when the server sent one, else the account code, so a title has text even when
// the name is absent.
QString nomeOuConta(const OcorrenciaModel& o) {
    return o.cliente_nome ? *o.cliente_nome : o.codigo_conta;
}
} // namespace

OcorrenciaListModel::OcorrenciaListModel(Style style, QObject* parent)
    : KeyedListModel(parent)
    , m_style(style) {}

// Espera returns early: its badge colour is fixed orange and it never sets overSla, so the
// SLA-based colour rule at the end applies only to Dashboard and Fila.
OcorrenciaListModel::Row OcorrenciaListModel::rowFor(Style style, const OcorrenciaModel& o,
                                                     const Context& context) {
    Row row;
    row.id = o.id;
    row.title = nomeOuConta(o);
    // Only the exact level "atencao" counts; any other value, empty included, gets the Info badge
    // on the dashboard and falls to orange in the colour rule below.
    const bool atencao = o.nivel == QLatin1String("atencao");
    switch (style) {
    case Style::Dashboard:
        // Strictly greater: an occurrence whose age equals slaSegundos is not yet over SLA.
        row.overSla = o.idadeSegundos(context.now) > context.slaSegundos;
        row.badge = atencao ? Badge::Warning : Badge::Info;
        row.subtitle = o.tipo + QStringLiteral(" | ") + o.setores.join(QStringLiteral(", ")) +
                       QStringLiteral(" | ") + formatTimestamp(o.criado_em.value_or(QString()));
        row.instante = o.criado_em.value_or(QString());
        break;
    case Style::Fila: {
        row.overSla = o.idadeSegundos(context.now) > context.slaSegundos;
        const bool travada = o.operador_travado_id.has_value();
        // Mine only when both the lock holder and the context's operator are known and equal; with
        // no operadorId in the context, a locked occurrence always shows the Lock badge.
        const bool minha = travada && context.operadorId && *o.operador_travado_id == *context.operadorId;
        // Free rows get Priority and show their priority number as badge text; rows locked by this
        // operator get Person, by anyone else Lock.
        row.badge = !travada ? Badge::Priority : minha ? Badge::Person : Badge::Lock;
        if (!travada)
            row.badgeText = QString::number(o.prioridade);
        // Locked by someone else: the sectors give way to who holds it, falling back to a
        // translated "outro operador" when the name is missing.
        if (travada && !minha)
            row.subtitle = o.tipo + QStringLiteral(" | Em atendimento: ") +
                           o.operador_travado_nome.value_or(tr("outro operador"));
        else
            row.subtitle = o.tipo + QStringLiteral(" | ") + o.setores.join(QStringLiteral(", "));
        break;
    }
    case Style::Espera:
        row.badge = Badge::Pause;
        row.badgeColor = StateColors::orange;
        row.subtitle = o.tipo + QStringLiteral(" | Retorno: ") +
                       (o.em_espera_ate ? formatTimestamp(*o.em_espera_ate) : QStringLiteral("—"));
        row.instante = o.em_espera_ate.value_or(QString());
        return row;
    }
    // Over SLA wins over level: an "atencao" occurrence 20 minutes old under a 15-minute SLA is
    // dark red, not red.
    row.badgeColor = row.overSla ? StateColors::darkRed : atencao ? StateColors::red : StateColors::orange;
    return row;
}

void OcorrenciaListModel::setOcorrencias(const QList<OcorrenciaModel>& ocorrencias, const Context& context,
                                         std::optional<int> limit) {
    // With limit 5 and 12 occurrences only the first 5 become rows; with limit 20 and 12
    // occurrences all 12 do.
    const qsizetype count = limit ? std::min<qsizetype>(*limit, ocorrencias.size()) : ocorrencias.size();
    QList<Row> rows;
    rows.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        rows.append(rowFor(m_style, ocorrencias.at(i), context));
    // The full list is built first and handed over in one call, so the model compares it with the
    // current rows as a whole.
    replaceRows(std::move(rows));
}

QVariant OcorrenciaListModel::data(const QModelIndex& index, int role) const {
    // rowAt gives null for an index outside the rows, and such an index answers every role with an
    // empty QVariant.
    const Row* found = rowAt(index);
    if (!found)
        return {};
    const Row& row = *found;
    switch (role) {
    // Display and accessible text share the title and the accessible description reuses the
    // subtitle, so screen readers hear what is painted.
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row.title;
    case Qt::AccessibleDescriptionRole:
    case SubtitleRole:
        return row.subtitle;
    // The third tooltip line appears only when the row has an instante; Fila rows never set one.
    case Qt::ToolTipRole:
        // The server's own timestamp as well, for the operator who needs it exactly.
        return plainToolTip(row.title + u'\n' + row.subtitle +
                            (row.instante.isEmpty() ? QString() : u'\n' + row.instante));
    case IdRole:
        return row.id;
    case OverSlaRole:
        return row.overSla;
    case BadgeRole:
        // The badge travels as its int value; readers cast it back to OcorrenciaBadge.
        return int(row.badge);
    case BadgeColorRole:
        return row.badgeColor;
    case BadgeTextRole:
        return row.badgeText;
    default:
        return {};
    }
}

QHash<int, QByteArray> OcorrenciaListModel::roleNames() const {
    // Starting from the base roles keeps the default names for display and the other standard
    // roles.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(IdRole, "id");
    names.insert(SubtitleRole, "subtitle");
    names.insert(OverSlaRole, "overSla");
    names.insert(BadgeRole, "badge");
    names.insert(BadgeColorRole, "badgeColor");
    names.insert(BadgeTextRole, "badgeText");
    return names;
}

} // namespace korva
