#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QList>
#include <QStyledItemDelegate>

#include <algorithm>
#include <optional>

namespace korva {

// A button drawn at the end of every row of a record list ("Editar", "Excluir", ...).
struct RowAction {
    QString key;
    QString icon;    // Material icon name
    QColor color;    // invalid: the secondary text colour
    QString tooltip; // also its accessible name
};

// Paints a RecordListModel row as a list tile: the row's leading icon, title over subtitle, the
// row's status icon, then the list's action buttons. Reads roles only, so a sort or filter proxy may
// sit in between.
class RecordDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit RecordDelegate(QObject* parent = nullptr);

    static constexpr int kRowHeight = 64;

    void setActions(QList<RowAction> actions) { m_actions = std::move(actions); }
    // How many subtitle lines every row has room for (1 by default); rows grow to fit them.
    void setSubtitleLines(int lines) { m_subtitleLines = std::max(1, lines); }
    int subtitleLines() const { return m_subtitleLines; }
    const QList<RowAction>& actions() const { return m_actions; }
    // The action whose button is under `pos` in a row drawn in `rowRect`.
    std::optional<QString> actionAt(const QRect& rowRect, const QPoint& pos) const;
    QRect actionRect(const QRect& rowRect, int action) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    QList<RowAction> m_actions;
    QFont m_titleFont;
    QFont m_subtitleFont;
    QFontMetrics m_titleMetrics;
    QFontMetrics m_subtitleMetrics;
    int m_subtitleLines = 1;
};

} // namespace korva
