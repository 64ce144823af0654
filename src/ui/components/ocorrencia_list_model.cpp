#include "components/ocorrencia_list_model.h"

#include "shell/theme.h"

namespace korva {

namespace {
QString nomeOuConta(const OcorrenciaModel& o) {
    return o.cliente_nome ? *o.cliente_nome : o.codigo_conta;
}
} // namespace

OcorrenciaListModel::OcorrenciaListModel(Style style, QObject* parent)
    : QAbstractListModel(parent)
    , m_style(style) {}

OcorrenciaListModel::Row OcorrenciaListModel::rowFor(Style style, const OcorrenciaModel& o,
                                                     const Context& context) {
    Row row;
    row.id = o.id;
    row.title = nomeOuConta(o);
    const bool atencao = o.nivel == QLatin1String("atencao");
    switch (style) {
    case Style::Dashboard:
        row.overSla = o.idadeSegundos(context.now) > context.slaSegundos;
        row.badge = atencao ? Badge::Warning : Badge::Info;
        row.subtitle = o.tipo + QStringLiteral(" | ") + o.setores.join(QStringLiteral(", ")) +
                       QStringLiteral(" | ") + o.criado_em.value_or(QString());
        break;
    case Style::Fila: {
        row.overSla = o.idadeSegundos(context.now) > context.slaSegundos;
        const bool travada = o.operador_travado_id.has_value();
        const bool minha = travada && context.operadorId && *o.operador_travado_id == *context.operadorId;
        row.badge = !travada ? Badge::Priority : minha ? Badge::Person : Badge::Lock;
        if (!travada)
            row.badgeText = QString::number(o.prioridade);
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
        row.subtitle =
            o.tipo + QStringLiteral(" | Retorno: ") + o.em_espera_ate.value_or(QStringLiteral("—"));
        return row;
    }
    row.badgeColor = row.overSla ? StateColors::darkRed : atencao ? StateColors::red : StateColors::orange;
    return row;
}

void OcorrenciaListModel::setOcorrencias(const QList<OcorrenciaModel>& ocorrencias, const Context& context,
                                         std::optional<int> limit) {
    const qsizetype count = limit ? std::min<qsizetype>(*limit, ocorrencias.size()) : ocorrencias.size();
    QList<Row> rows;
    rows.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        rows.append(rowFor(m_style, ocorrencias.at(i), context));
    if (rows == m_rows)
        return;
    bool sameIds = rows.size() == m_rows.size();
    for (qsizetype i = 0; sameIds && i < rows.size(); ++i)
        sameIds = rows.at(i).id == m_rows.at(i).id;
    if (!sameIds) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i) == m_rows.at(i))
            continue;
        m_rows[i] = rows.at(i);
        const QModelIndex changed = index(int(i));
        Q_EMIT dataChanged(changed, changed);
    }
}

std::optional<int> OcorrenciaListModel::rowOf(qint64 id) const {
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).id == id)
            return int(i);
    }
    return std::nullopt;
}

int OcorrenciaListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant OcorrenciaListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row.title;
    case Qt::AccessibleDescriptionRole:
    case SubtitleRole:
        return row.subtitle;
    case Qt::ToolTipRole:
        return QString(row.title + u'\n' + row.subtitle);
    case IdRole:
        return row.id;
    case OverSlaRole:
        return row.overSla;
    case BadgeRole:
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
