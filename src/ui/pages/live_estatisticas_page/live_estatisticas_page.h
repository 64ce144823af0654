#pragma once

#include "models/api_models.h"
#include "shell/page.h"
#include "shell/route_params.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

class QBarCategoryAxis;
class QBarSeries;
class QBarSet;
class QChart;
class QChartView;
class QLabel;
class QStackedWidget;
class QValueAxis;

namespace korva {

class CounterCard;

// What the statistics screen shows once loaded: the counter cards, the heading, the bar chart of
// events and occurrences per day and its legend.
class EstatisticasConteudo : public QWidget {
    Q_OBJECT
public:
    explicit EstatisticasConteudo(QWidget* parent = nullptr);

    // The connection cards only appear with a dashboard record.
    void setDados(const EstatisticasModel& estatisticas, const std::optional<DashboardModel>& dashboard);

    QChart* chart() const { return m_chart; }
    QBarSet* eventos() const { return m_eventos; }
    QBarSet* ocorrencias() const { return m_ocorrencias; }
    QValueAxis* eixoY() const { return m_eixoY; }
    // The bottom axis' labels as shown, one per day in list order.
    QStringList rotulos() const { return m_rotulos; }

    // The top of the value axis: 5, raised to the highest number of any day, plus 2.
    static double _maxY(const nlohmann::json& eventosPorDia);
    // A day's label: `dia` without its first five characters ("2024-03-05" reads "03-05").
    static QString rotuloDia(const QString& dia);

private:
    void ajustarLarguraBarras();
    void mostrarDica(QBarSet* set, const QString& serie, bool status, int index);

    CounterCard* m_abertas;
    CounterCard* m_espera;
    CounterCard* m_resolvidas;
    CounterCard* m_online;
    CounterCard* m_offline;
    CounterCard* m_armadas;
    QChart* m_chart;
    QChartView* m_chartView;
    QBarSeries* m_series;
    QBarSet* m_eventos;
    QBarSet* m_ocorrencias;
    QBarCategoryAxis* m_eixoX;
    QValueAxis* m_eixoY;
    QStringList m_rotulos;
    QStringList m_dias;
};

// "Estatísticas": the occurrence counters of the moment, the panel connection counters and the
// events and occurrences per day.
class LiveEstatisticasPage : public Page {
    Q_OBJECT
public:
    LiveEstatisticasPage(UiContext& context, const RouteParams& params, QWidget* parent = nullptr);
    ~LiveEstatisticasPage() override;

    void refresh() override;

    bool isLoading() const { return m_loading; }
    const std::optional<EstatisticasModel>& estatisticas() const { return m_estatisticas; }
    const std::optional<DashboardModel>& dashboard() const { return m_dashboard; }
    EstatisticasConteudo* conteudo() const { return m_conteudo; }

private:
    QCoro::Task<> _load();
    void render();

    bool m_loading = true;
    // Only the newest load may touch the screen.
    int m_geracao = 0;
    std::optional<EstatisticasModel> m_estatisticas;
    std::optional<DashboardModel> m_dashboard;
    QStackedWidget* m_stack;
    QWidget* m_carregando;
    QWidget* m_falha;
    QWidget* m_rolagem;
    EstatisticasConteudo* m_conteudo;
};

} // namespace korva
