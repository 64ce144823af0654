/*
 * A list view that owns its OcorrenciaListModel and card delegate, opens occurrences on click or
 * Enter, and can size itself to its rows instead of scrolling. setOcorrencias passes data to the
 * model and refits the height only when the row count changed. fitHeight, sizeHint and
 * minimumSizeHint all derive height from the row count times the delegate's fixed row height, so
 * they agree while fitting is on.
 */
#include "components/ocorrencia_list_view.h"

#include "components/ocorrencia_delegate.h"

#include "components/ui_helpers.h"

#include <QMouseEvent>
#include <QScrollBar>

namespace korva {

OcorrenciaListView::OcorrenciaListView(OcorrenciaListModel::Style style, QWidget* parent)
    : OpeningListView(parent)
    , m_model(new OcorrenciaListModel(style, this)) {
    setModel(m_model);
    setItemDelegate(new OcorrenciaDelegate(style, this));
    // Every card of a style has the same height, so the view need not ask the delegate for each
    // row's size.
    setUniformItemSizes(true);
    prepareListView(this);
    // The cards are painted whole over the window background, so the view itself fills only the
    // space its rows leave.
    setOpaqueRows(true);
    setCursor(Qt::PointingHandCursor);
}

void OcorrenciaListView::setOcorrencias(const QList<OcorrenciaModel>& ocorrencias,
                                        const OcorrenciaListModel::Context& context,
                                        std::optional<int> limit) {
    // The model inserts, removes and moves rows: selection and scroll follow by themselves.
    const int before = m_model->rowCount();
    m_model->setOcorrencias(ocorrencias, context, limit);
    // Comparing counts skips a relayout when rows only changed content or order, since the fitted
    // height depends on the count alone.
    if (m_fit && m_model->rowCount() != before)
        fitHeight();
}

void OcorrenciaListView::setFitToContents(bool fit) {
    m_fit = fit;
    setVerticalScrollBarPolicy(fit ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Preferred, fit ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    fitHeight();
}

void OcorrenciaListView::fitHeight() {
    // E.g. 7 rows with a row height of 72 fix the view at 504 pixels; with fitting off the height
    // is left alone.
    if (m_fit)
        setFixedHeight(m_model->rowCount() * OcorrenciaDelegate::rowHeight(m_model->style()));
}

std::optional<qint64> OcorrenciaListView::selectedId() const {
    const QModelIndex current = selectionModel() ? selectionModel()->currentIndex() : QModelIndex();
    // The current index alone is not enough: after a deselect it stays current without being
    // selected, and then no id is returned.
    if (!current.isValid() || !selectionModel()->isSelected(current))
        return std::nullopt;
    return current.data(OcorrenciaListModel::IdRole).toLongLong();
}

QSize OcorrenciaListView::sizeHint() const {
    if (!m_fit)
        return QListView::sizeHint();
    return {QListView::sizeHint().width(),
            m_model->rowCount() * OcorrenciaDelegate::rowHeight(m_model->style())};
}

QSize OcorrenciaListView::minimumSizeHint() const {
    return m_fit ? sizeHint() : QListView::minimumSizeHint();
}

void OcorrenciaListView::rowClicked(const QModelIndex& index, const QMouseEvent& event) {
    const qint64 id = index.data(OcorrenciaListModel::IdRole).toLongLong();
    // Only the hold list has a menu button; a click inside its rect asks for the menu at the
    // global cursor position instead of opening the occurrence.
    if (m_model->style() == OcorrenciaListModel::Style::Espera &&
        OcorrenciaDelegate::menuRect(visualRect(index)).contains(event.position().toPoint())) {
        Q_EMIT menuRequested(id, event.globalPosition().toPoint());
        return;
    }
    Q_EMIT ocorrenciaActivated(id);
}

void OcorrenciaListView::rowEntered(const QModelIndex& index) {
    Q_EMIT ocorrenciaActivated(index.data(OcorrenciaListModel::IdRole).toLongLong());
}

} // namespace korva
