#pragma once

#include "shell/page.h"
#include "shell/route_params.h"

#include <QCoroTask>
#include <QList>

#include <nlohmann/json.hpp>

#include <optional>

class QLabel;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace korva {

class ProgressRing;

// Lets a platform super administrator work inside another company without logging out.
class EmpresasPage : public Page {
    Q_OBJECT
public:
    EmpresasPage(UiContext& context, const RouteParams& params, QWidget* parent = nullptr);
    ~EmpresasPage() override;

    // F5, like the refresh icon (only for those who may see the list).
    void refresh() override;

    bool isLoading() const { return m_loading; }
    // The companies as listed (sorted by name).
    const QList<nlohmann::json>& empresas() const { return m_empresas; }
    std::optional<qint64> switchingTo() const { return m_switchingTo; }

private:
    QCoro::Task<> _load();
    QCoro::Task<> _entrar(nlohmann::json empresa);
    bool allowed() const;
    void render();
    void rebuildList();

    QList<nlohmann::json> m_empresas;
    bool m_loading = true;
    QString m_erro;
    std::optional<qint64> m_switchingTo;

    QToolButton* m_refresh;
    QStackedLayout* m_stack;
    QLabel* m_restrito;
    ProgressRing* m_spinner;
    QLabel* m_erroLabel;
    QWidget* m_list;
    QVBoxLayout* m_cards;
};

} // namespace korva
