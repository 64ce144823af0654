#pragma once

#include "models/api_models.h"

#include "components/keyed_list_model.h"

#include <QColor>
#include <QDateTime>
#include <QList>

#include <optional>

namespace korva {

enum class OcorrenciaBadge { Warning, Info, Priority, Person, Lock, Pause };

// One occurrence as a list shows it.
struct OcorrenciaRow {
    qint64 id = 0;
    QString title;
    QString subtitle;
    bool overSla = false;
    OcorrenciaBadge badge = OcorrenciaBadge::Info;
    QColor badgeColor;
    QString badgeText;
    QString instante; // the server's timestamp shown in the subtitle, as sent
    bool operator==(const OcorrenciaRow&) const = default;
};

// The occurrences of a list screen as the operator sees them: title, subtitle, SLA mark, badge.
// Everything shown is worked out once per update, so painting hundreds of rows stays cheap, and an
// update that changes nothing signals nothing.
class OcorrenciaListModel : public KeyedListModel<OcorrenciaRow> {
    Q_OBJECT
public:
    // Where the list is shown: the head of the queue on the dashboard, the queue, the hold list.
    enum class Style { Dashboard, Fila, Espera };
    using Badge = OcorrenciaBadge;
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

    using Row = OcorrenciaRow;

    explicit OcorrenciaListModel(Style style, QObject* parent = nullptr);

    Style style() const { return m_style; }
    // Shows `ocorrencias` (at most `limit` of them when given): rows are removed, moved, inserted
    // and changed as needed, never reset, so views keep their selection and scroll position.
    void setOcorrencias(const QList<OcorrenciaModel>& ocorrencias, const Context& context,
                        std::optional<int> limit = std::nullopt);

    // How one occurrence is shown in `style`.
    static Row rowFor(Style style, const OcorrenciaModel& ocorrencia, const Context& context);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    Style m_style;
};

} // namespace korva
