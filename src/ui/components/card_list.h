#pragma once

#include "components/keyed_list_model.h"
#include "components/opening_list_view.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QPixmap>
#include <QSortFilterProxyModel>
#include <QStaticText>
#include <QString>
#include <QStyledItemDelegate>

#include <optional>

namespace korva {

// One record as a card: a round badge with an icon, a title, a subtitle, an optional third line,
// an optional status chip, and an icon at the end (a mark, or a button when `trailingIsAction`). `filterKey`
// and `searchText` are for a filter proxy: what the screen's chips and search field match.
struct CardRow {
    qint64 id = 0;
    QString title;
    QString subtitle;
    QString detail; // a third line; none when empty
    QString badgeIcon;
    QColor badgeColor;
    QString trailingIcon;
    QColor trailingColor; // invalid: the secondary text colour
    QString trailingTooltip;
    bool trailingIsAction = false;
    QString chipText; // a status chip at the end; none when empty
    QColor chipColor;
    QString filterKey;
    QString searchText; // lower case
    bool operator==(const CardRow&) const = default;
};

class CardListModel : public KeyedListModel<CardRow> {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        SubtitleRole,
        DetailRole,
        BadgeIconRole,
        BadgeColorRole,
        TrailingIconRole,
        TrailingColorRole,
        TrailingIsActionRole,
        TrailingTooltipRole,
        ChipTextRole,
        ChipColorRole,
        FilterKeyRole,
        SearchTextRole,
    };
    using KeyedListModel::KeyedListModel;
    void setRows(QList<CardRow> rows) { replaceRows(std::move(rows)); }
    void setRows(RowUpdate<CardRow> update) { updateRows(std::move(update)); }
    QVariant data(const QModelIndex& index, int role) const override;
};

// Keeps the rows whose filter key is one of the accepted keys (all when none are set) and whose
// search text contains the search (trimmed, lower case; all when empty).
class CardFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setSourceModel(QAbstractItemModel* model) override;
    void setAcceptedKeys(const QStringList& keys);
    void setSearch(const QString& text);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    // Read directly when the source is a card model: a filter pass visits every row.
    const CardListModel* m_cards = nullptr;
    QStringList m_keys;
    QString m_search;
};

// Paints CardListModel rows (through any proxy) as cards; roles only.
class CardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CardDelegate(QObject* parent = nullptr);
    static QRect trailingRect(const QRect& rowRect);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    const QPixmap& cardPixmap(const QSize& size, bool selected, bool hover, qreal dpr) const;
    const QPixmap& badgePixmap(const QString& icon, const QColor& color, qreal dpr) const;
    const QStaticText& textLine(const QString& text, int room, bool title) const;

    // Once: cards are painted often.
    QFont m_titleFont;
    QFont m_subtitleFont;
    QFontMetrics m_titleMetrics;
    QFontMetrics m_subtitleMetrics;
    // What a frame would otherwise rasterise or shape again for every card: the card's rounded
    // shape, the badge, and each line elided and laid out. Bounded; keyed by what they look like.
    struct LookKey {
        QString text;
        int width = 0;
        int height = 0;
        QRgb a = 0;
        QRgb b = 0;
        QRgb c = 0;
        qreal dpr = 1;
        bool operator==(const LookKey&) const = default;
    };
    friend size_t qHash(const LookKey& key, size_t seed) {
        return qHashMulti(seed, key.text, key.width, key.height, key.a, key.b, key.c, key.dpr);
    }
    mutable QHash<LookKey, QPixmap> m_cards;
    mutable QHash<LookKey, QPixmap> m_badges;
    mutable QHash<LookKey, QStaticText> m_lines;
};

// A list of cards over a CardListModel or a proxy of one: click or Enter opens a card, a click on
// a trailing button triggers it, right-click or the menu key asks for the card's menu. Updates keep
// the selection and scroll position.
class CardListView : public OpeningListView {
    Q_OBJECT
public:
    explicit CardListView(QWidget* parent = nullptr);
    void setEmptyText(const QString& text);
    const QString& emptyText() const { return m_emptyText; }
    std::optional<qint64> currentId() const;

Q_SIGNALS:
    void activated(qint64 id);
    void actionTriggered(qint64 id);
    void contextRequested(qint64 id, const QPoint& globalPos);

protected:
    void rowClicked(const QModelIndex& index, const QMouseEvent& event) override;
    void rowEntered(const QModelIndex& index) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_emptyText;
};

} // namespace korva
