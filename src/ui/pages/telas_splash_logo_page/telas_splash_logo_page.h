#pragma once

#include "shell/page.h"
#include "shell/route_params.h"

#include <QCoroTask>

#include <chrono>
#include <memory>

namespace korva {

class ClockTimer;

// The first screen of every run: the brand while the previous session is resumed, then the
// dashboard or the login screen.
class TelasSplashLogoPage : public Page {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds delay{2000};

    TelasSplashLogoPage(UiContext& context, const RouteParams& params, QWidget* parent = nullptr);
    ~TelasSplashLogoPage() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QCoro::Task<> _continuar();

    std::unique_ptr<ClockTimer> m_timer;
};

} // namespace korva
