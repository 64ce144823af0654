#pragma once

#include "components/ocorrencia_list_model.h"

#include "components/opening_list_view.h"

namespace korva {

// A list of occurrence cards over its own OcorrenciaListModel. Updates keep the scroll position
// and the selected occurrence; a click or Enter opens an occurrence, the hold list's menu button
// asks for its menu.
class OcorrenciaListView : public OpeningListView {
    Q_OBJECT
public:
    explicit OcorrenciaListView(OcorrenciaListModel::Style style, QWidget* parent = nullptr);

    OcorrenciaListModel* listModel() const { return m_model; }
    void setOcorrencias(const QList<OcorrenciaModel>& ocorrencias,
                        const OcorrenciaListModel::Context& context, std::optional<int> limit = std::nullopt);
    // Grows with its rows instead of scrolling (inside a scrolling screen).
    void setFitToContents(bool fit);
    // Space around the cards inside the scrolling area.
    void setPadding(int horizontal, int vertical) {
        setViewportMargins(horizontal, vertical, horizontal, vertical);
    }
    // The id of the selected occurrence, if any.
    std::optional<qint64> selectedId() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void ocorrenciaActivated(qint64 id);
    void menuRequested(qint64 id, const QPoint& globalPos);

protected:
    void rowClicked(const QModelIndex& index, const QMouseEvent& event) override;
    void rowEntered(const QModelIndex& index) override;

private:
    void fitHeight();

    OcorrenciaListModel* m_model;
    bool m_fit = false;
};

} // namespace korva
