#include "components/ocorrencia_list_model.h"

#include "models/timestamp_text.h"

#include "shell/theme.h"

#include <QSet>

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
                       QStringLiteral(" | ") + formatTimestamp(o.criado_em.value_or(QString()));
        row.instante = o.criado_em.value_or(QString());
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
        row.subtitle = o.tipo + QStringLiteral(" | Retorno: ") +
                       (o.em_espera_ate ? formatTimestamp(*o.em_espera_ate) : QStringLiteral("—"));
        row.instante = o.em_espera_ate.value_or(QString());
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
    if (rows != m_rows)
        update(std::move(rows));
}

void OcorrenciaListModel::update(QList<Row> rows) {
    // Rows removed, moved, inserted and changed one by one (contiguous runs together): the view keeps
    // its selection and scroll position by itself.
    QSet<qint64> wanted;
    for (const Row& row : std::as_const(rows))
        wanted.insert(row.id);
    // A different list altogether (another company, the first load): nothing to keep, one reset is
    // cheaper than removing and inserting everything.
    if (std::none_of(m_rows.cbegin(), m_rows.cend(),
                     [&wanted](const Row& row) { return wanted.contains(row.id); })) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    for (qsizetype last = m_rows.size() - 1; last >= 0; --last) {
        if (wanted.contains(m_rows.at(last).id))
            continue;
        qsizetype first = last;
        while (first > 0 && !wanted.contains(m_rows.at(first - 1).id))
            --first;
        beginRemoveRows({}, int(first), int(last));
        m_rows.remove(first, last - first + 1);
        endRemoveRows();
        last = first;
    }
    QSet<qint64> present;
    for (const Row& row : std::as_const(m_rows))
        present.insert(row.id);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Row& want = rows.at(i);
        if (!present.contains(want.id)) {
            qsizetype end = i;
            while (end + 1 < rows.size() && !present.contains(rows.at(end + 1).id))
                ++end;
            beginInsertRows({}, int(i), int(end));
            for (qsizetype k = i; k <= end; ++k) {
                m_rows.insert(k, rows.at(k));
                present.insert(rows.at(k).id);
            }
            endInsertRows();
            i = end;
            continue;
        }
        if (m_rows.at(i).id != want.id) {
            qsizetype from = i + 1;
            while (from < m_rows.size() && m_rows.at(from).id != want.id)
                ++from;
            if (from < m_rows.size()) {
                beginMoveRows({}, int(from), int(from), {}, int(i));
                m_rows.move(from, i);
                endMoveRows();
            }
        }
        if (i < m_rows.size() && m_rows.at(i).id == want.id && !(m_rows.at(i) == want)) {
            m_rows[i] = want;
            const QModelIndex changed = index(int(i));
            Q_EMIT dataChanged(changed, changed);
        }
    }
    // Only with repeated ids can rows be left over.
    if (m_rows.size() > rows.size()) {
        beginRemoveRows({}, int(rows.size()), int(m_rows.size() - 1));
        m_rows.resize(rows.size());
        endRemoveRows();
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
        // The server's own timestamp as well, for the operator who needs it exactly.
        return QString(row.title + u'\n' + row.subtitle +
                       (row.instante.isEmpty() ? QString() : u'\n' + row.instante));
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
