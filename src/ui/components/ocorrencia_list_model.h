#pragma once

#include "models/api_models.h"

#include <QAbstractListModel>
#include <QColor>
#include <QDateTime>
#include <QList>

#include <optional>

namespace korva {

// The occurrences of a list screen as the operator sees them: title, subtitle, SLA mark, badge.
// Everything shown is worked out once per update, so painting hundreds of rows stays cheap, and an
// update that changes nothing signals nothing.
class OcorrenciaListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // Where the list is shown: the head of the queue on the dashboard, the queue, the hold list.
    enum class Style { Dashboard, Fila, Espera };
    enum class Badge { Warning, Info, Priority, Person, Lock, Pause };
    enum Role {
        IdRole = Qt::UserRole + 1,
        SubtitleRole,   // QString
        OverSlaRole,    // bool
        BadgeRole,      // int (Badge)
        BadgeColorRole, // QColor
        BadgeTextRole,  // QString: the priority of a free occurrence in the queue
    };

    // What the marks depend on besides the occurrence itself.
    struct Context {
        QDateTime now;
        qint64 slaSegundos = DashboardModel::kSlaPadraoSegundos;
        std::optional<qint64> operadorId = std::nullopt;
    };

    struct Row {
        qint64 id = 0;
        QString title;
        QString subtitle;
        bool overSla = false;
        Badge badge = Badge::Info;
        QColor badgeColor;
        QString badgeText;
        QString instante; // the server's timestamp shown in the subtitle, as sent
        bool operator==(const Row&) const = default;
    };

    explicit OcorrenciaListModel(Style style, QObject* parent = nullptr);

    Style style() const { return m_style; }
    // Shows `ocorrencias` (at most `limit` of them when given): rows are removed, moved, inserted
    // and changed as needed, never reset, so views keep their selection and scroll position.
    void setOcorrencias(const QList<OcorrenciaModel>& ocorrencias, const Context& context,
                        std::optional<int> limit = std::nullopt);

    const Row& row(int index) const { return m_rows.at(index); }
    std::optional<int> rowOf(qint64 id) const;

    // How one occurrence is shown in `style`.
    static Row rowFor(Style style, const OcorrenciaModel& ocorrencia, const Context& context);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void update(QList<Row> rows);

    Style m_style;
    QList<Row> m_rows;
};

} // namespace korva
