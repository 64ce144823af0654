#pragma once

#include "shell/page.h"
#include "shell/route_params.h"

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class QPushButton;

namespace korva {

class ClockTimer;
class LoadingIndicator;

// The first screen of every run: the brand while the previous session is resumed, then the
// dashboard or the login screen. A server out of reach does not throw the session away: the screen
// says so and tries again (3, 6, 9, 12, 15, 15, ... s), with a way to the login screen.
class TelasSplashLogoPage : public Page {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds delay{2000};

    TelasSplashLogoPage(UiContext& context, const RouteParams& params, QWidget* parent = nullptr);
    ~TelasSplashLogoPage() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

    // The wait before the next try while the server is out of reach (none before the first).
    std::optional<std::chrono::seconds> retryDelay() const { return m_retryDelay; }

private:
    QCoro::Task<> _continuar();
    QCoro::Task<> _irParaLogin();

    std::unique_ptr<ClockTimer> m_timer;
    LoadingIndicator* m_indicator;
    QPushButton* m_irParaLogin;
    std::optional<std::chrono::seconds> m_retryDelay;
    bool m_trying = false;
};

} // namespace korva
