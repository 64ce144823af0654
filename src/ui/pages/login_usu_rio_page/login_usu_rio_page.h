#pragma once

#include "shell/page.h"
#include "shell/route_params.h"

#include <QCoroTask>

class QLabel;
class QPushButton;

namespace korva {

class BusyButton;
class TextField;

// Where an operator opens a session: company slug, user and password. Company and user of the last
// session are prefilled.
class LoginUsuRioPage : public Page {
    Q_OBJECT
public:
    LoginUsuRioPage(UiContext& context, const RouteParams& params, QWidget* parent = nullptr);
    ~LoginUsuRioPage() override;
    // Kept as it is: a rebuild would drop what the operator typed.
    void themeChanged() override { update(); }

    bool isBusy() const { return m_busy; }

private:
    void _prefill();
    QCoro::Task<> _login();
    void setBusy(bool busy);
    void setError(const QString& text);

    TextField* m_empresa;
    TextField* m_usuario;
    TextField* m_senha;
    QLabel* m_erro;
    BusyButton* m_entrar;
    QPushButton* m_criarConta;
    bool m_busy = false;
};

} // namespace korva
