#pragma once

#include "components/record_delegate.h"
#include "components/record_list_model.h"

#include "components/opening_list_view.h"

namespace korva {

// A list of records over its own RecordListModel, for mouse and keyboard alike, with the rule of
// every list of the console: a click or Enter opens a row, the arrows move, a click on a row's
// button triggers that action, right-click or the menu key asks for the row's menu, Delete asks to
// delete it. Updates keep the selection and scroll position.
class RecordListView : public OpeningListView {
    Q_OBJECT
public:
    explicit RecordListView(QWidget* parent = nullptr);

    RecordListModel* listModel() const { return m_model; }
    RecordDelegate* delegate() const { return m_delegate; }
    void setRows(QList<RecordRow> rows);
    // The buttons at the end of every row.
    void setActions(QList<RowAction> actions);
    // Drawn in the middle when the list is empty.
    void setEmptyText(const QString& text);
    QString emptyText() const { return m_emptyText; }
    // Room for that many subtitle lines in every row.
    void setSubtitleLines(int lines);
    std::optional<qint64> currentId() const;

Q_SIGNALS:
    void activated(qint64 id);
    void actionTriggered(qint64 id, const QString& action);
    void contextRequested(qint64 id, const QPoint& globalPos);
    void deleteRequested(qint64 id);

protected:
    void rowClicked(const QModelIndex& index, const QMouseEvent& event) override;
    void rowEntered(const QModelIndex& index) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    RecordListModel* m_model;
    RecordDelegate* m_delegate;
    QString m_emptyText;
};

} // namespace korva
