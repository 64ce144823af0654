#include "components/ocorrencia_list_view.h"

#include "components/ocorrencia_delegate.h"

#include "components/ui_helpers.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

namespace korva {

OcorrenciaListView::OcorrenciaListView(OcorrenciaListModel::Style style, QWidget* parent)
    : QListView(parent)
    , m_model(new OcorrenciaListModel(style, this)) {
    setModel(m_model);
    setItemDelegate(new OcorrenciaDelegate(style, this));
    setUniformItemSizes(true);
    prepareListView(this);
    setCursor(Qt::PointingHandCursor);
}

void OcorrenciaListView::setOcorrencias(const QList<OcorrenciaModel>& ocorrencias,
                                        const OcorrenciaListModel::Context& context,
                                        std::optional<int> limit) {
    // The model inserts, removes and moves rows: selection and scroll follow by themselves.
    const int before = m_model->rowCount();
    m_model->setOcorrencias(ocorrencias, context, limit);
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
    if (m_fit)
        setFixedHeight(m_model->rowCount() * OcorrenciaDelegate::rowHeight(m_model->style()));
}

std::optional<qint64> OcorrenciaListView::selectedId() const {
    const QModelIndex current = selectionModel() ? selectionModel()->currentIndex() : QModelIndex();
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

void OcorrenciaListView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const QModelIndex current = currentIndex();
        if (current.isValid()) {
            Q_EMIT ocorrenciaActivated(current.data(OcorrenciaListModel::IdRole).toLongLong());
            return;
        }
    }
    QListView::keyPressEvent(event);
}

void OcorrenciaListView::mouseReleaseEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool wasPressed = index.isValid() && index == currentIndex();
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !index.isValid() || !wasPressed)
        return;
    const qint64 id = index.data(OcorrenciaListModel::IdRole).toLongLong();
    if (m_model->style() == OcorrenciaListModel::Style::Espera &&
        OcorrenciaDelegate::menuRect(visualRect(index)).contains(event->position().toPoint())) {
        Q_EMIT menuRequested(id, event->globalPosition().toPoint());
        return;
    }
    Q_EMIT ocorrenciaActivated(id);
}

} // namespace korva
