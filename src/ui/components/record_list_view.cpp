/*
 * A list view that owns its RecordListModel and RecordDelegate. It turns clicks, Enter, Delete and
 * context-menu requests into signals carrying the row's id, read through IdRole. Rows, actions and
 * subtitle room pass straight to the model and delegate. The viewport repaints on model resets and
 * on row inserts or removals, so the empty text keeps up with the row count.
 */
#include "components/record_list_view.h"

#include "components/ui_helpers.h"
#include "shell/theme.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace korva {

RecordListView::RecordListView(QWidget* parent)
    : OpeningListView(parent)
    , m_model(new RecordListModel(this))
    , m_delegate(new RecordDelegate(this)) {
    setModel(m_model);
    setItemDelegate(m_delegate);
    setUniformItemSizes(true);
    prepareListView(this);
    // The empty text follows the row count.
    connect(m_model, &QAbstractItemModel::modelReset, viewport(), qOverload<>(&QWidget::update));
    connect(m_model, &QAbstractItemModel::rowsInserted, viewport(), qOverload<>(&QWidget::update));
    connect(m_model, &QAbstractItemModel::rowsRemoved, viewport(), qOverload<>(&QWidget::update));
}

void RecordListView::setRows(QList<RecordRow> rows) {
    m_model->setRows(std::move(rows));
}

void RecordListView::setActions(QList<RowAction> actions) {
    m_delegate->setActions(std::move(actions));
    viewport()->update();
}

void RecordListView::setEmptyText(const QString& text) {
    m_emptyText = text;
    viewport()->update();
}

void RecordListView::setSubtitleLines(int lines) {
    m_delegate->setSubtitleLines(lines);
    // Uniform item sizes keep the first row's height: make the view measure again.
    doItemsLayout();
}

// Gives nullopt when no row is current; otherwise the id stored under IdRole.
std::optional<qint64> RecordListView::currentId() const {
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return std::nullopt;
    return current.data(RecordListModel::IdRole).toLongLong();
}

void RecordListView::keyPressEvent(QKeyEvent* event) {
    // Delete is consumed only when a row is current. With none it goes on to the base like any
    // other key.
    if (event->key() == Qt::Key_Delete) {
        if (const std::optional<qint64> id = currentId()) {
            Q_EMIT deleteRequested(*id);
            return;
        }
    }
    OpeningListView::keyPressEvent(event);
}

void RecordListView::rowClicked(const QModelIndex& index, const QMouseEvent& event) {
    const qint64 id = index.data(RecordListModel::IdRole).toLongLong();
    // A press over one of the delegate's buttons, hit-tested in that row's rectangle, triggers
    // that action. A press anywhere else on the row opens it.
    if (const std::optional<QString> action =
            m_delegate->actionAt(visualRect(index), event.position().toPoint()))
        Q_EMIT actionTriggered(id, *action);
    else
        Q_EMIT activated(id);
}

void RecordListView::rowEntered(const QModelIndex& index) {
    Q_EMIT activated(index.data(RecordListModel::IdRole).toLongLong());
}

void RecordListView::contextMenuEvent(QContextMenuEvent* event) {
    // A mouse request targets the row under the pointer, while a keyboard request targets the
    // current row. With no row there, no menu is asked for.
    QModelIndex index = event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos()) : currentIndex();
    if (!index.isValid())
        return;
    // The row is made current first, so the selection matches the row the menu is for.
    setCurrentIndex(index);
    // From the keyboard, the menu point is the row's centre, mapped from viewport to screen
    // coordinates.
    const QPoint at = event->reason() == QContextMenuEvent::Mouse
                          ? event->globalPos()
                          : viewport()->mapToGlobal(visualRect(index).center());
    Q_EMIT contextRequested(index.data(RecordListModel::IdRole).toLongLong(), at);
}

void RecordListView::paintEvent(QPaintEvent* event) {
    // The rows paint first, and the empty text goes on top of them.
    QListView::paintEvent(event);
    paintEmptyText(this, m_emptyText);
}

} // namespace korva
