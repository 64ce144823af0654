#pragma once

#include "models/api_models.h"
#include "shell/page.h"
#include "shell/route_params.h"

#include <QCoroTask>
#include <QList>
#include <QString>

class QButtonGroup;
class QStackedWidget;

namespace korva {

class RecordListView;
struct RecordRow;

// "Centrais Armadas": the clients whose panels the back end last knew armed, disarmed or either,
// chosen with a segmented control. Read-only: rows open nothing.
class CentraisArmadasPage : public Page {
    Q_OBJECT
public:
    CentraisArmadasPage(UiContext& context, const RouteParams& params, QWidget* parent = nullptr);
    ~CentraisArmadasPage() override;

    void refresh() override;

    RecordListView* lista() const { return m_lista; }
    QString segmento() const { return m_segmento; }
    bool isLoading() const { return m_loading; }

    // What each segment ("armado", "desarmado", "todas") reads as.
    static QString tituloDe(const QString& segmento);
    static QString vazioDe(const QString& segmento);
    // "Armado" for armado; "—" when absent or empty.
    static QString _labelStatus(const std::optional<QString>& status);
    static RecordRow rowFor(const ClienteModel& cliente);

private:
    void escolher(const QString& segmento);
    QCoro::Task<> _load();
    void render();

    QString m_segmento = QStringLiteral("armado");
    bool m_loading = true;
    // Only the newest load may touch the screen: an older answer for another segment is dropped.
    int m_geracao = 0;
    bool m_focoNaLista = false;
    QList<ClienteModel> m_centrais;
    QButtonGroup* m_segmentos;
    QStackedWidget* m_stack;
    QWidget* m_carregando;
    RecordListView* m_lista;
};

} // namespace korva
