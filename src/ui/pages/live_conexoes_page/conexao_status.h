#pragma once

#include "components/card_list.h"
#include "models/api_models.h"

#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace korva::conexoes {

// How a connection's status reads on screen.
struct VisualStatus {
    QColor color;
    QString icon;
    QString label;
};
VisualStatus visualStatus(const QString& status);

// The statuses a filter key shows; empty: every connection.
QStringList statusesOf(const std::optional<QString>& filtro);
// The screen's title for a filter.
QString titulo(const std::optional<QString>& filtro);
// The filter a route's "status" asks for ("offline" shows every connection that is not up).
std::optional<QString> filtroDaRota(const QString& status);

// A key per card: the connection's record id, or one made from what identifies a connection that
// has no record (ids repeat as 0 there).
qint64 chave(const ConexaoModel& conexao);
qint64 chave(const IpBloqueadoModel& bloqueado);

CardRow row(const ConexaoModel& conexao);
CardRow row(const IpBloqueadoModel& bloqueado);

// The connection cards of the list last shown, with their records: a reload builds again only
// the cards whose shown fields changed (keepalives move all the time; the cards do not show them),
// and the model keeps the others as they are. Every update goes to the same CardListModel.
class ConexaoRows {
public:
    // The cards of `lista`, in its order; the records are kept for conexao().
    RowUpdate<CardRow> update(const QList<ConexaoModel>& lista);
    const ConexaoModel* conexao(qint64 chave) const;

private:
    // Where a record is in the list last given (that list is shared, not copied).
    struct Entry {
        qsizetype at = 0;
        quint32 seen = 0;
    };
    QHash<qint64, Entry> m_entries;
    QList<ConexaoModel> m_lista;
    quint32 m_round = 0;
};

} // namespace korva::conexoes
