#pragma once

#include "shell/page.h"
#include "shell/route_params.h"

#include <QCoroTask>

class QAction;
class QLabel;
class QPushButton;

namespace korva {

class BusyButton;
class ProgressRing;
class TextField;

// Creates a new company account with its first administrator, in two steps, and opens a session
// for that administrator.
class SignupPage : public Page {
    Q_OBJECT
public:
    enum class SlugState { Unknown, Available, Taken };

    SignupPage(UiContext& context, const RouteParams& params, QWidget* parent = nullptr);
    ~SignupPage() override;
    // Kept as it is: a rebuild would drop what the operator typed.
    void themeChanged() override { update(); }

    int step() const { return m_step; }
    SlugState slugState() const { return m_slugState; }
    bool isBusy() const { return m_busy; }

    bool step0Valid() const;
    bool step1Valid() const;

private:
    QCoro::Task<> _checkSlug(QString typed);
    QCoro::Task<> _criarConta();
    void _continuar();
    void setStep(int step);
    void setSlugState(SlugState state);
    void setBusy(bool busy);
    void setError(const QString& text);

    int m_step = 0;
    SlugState m_slugState = SlugState::Unknown;
    bool m_busy = false;
    // Answers of slug checks for text that has changed since are dropped.
    quint64 m_slugCheck = 0;

    QWidget* m_header0;
    QWidget* m_header1;
    QWidget* m_stepBody0;
    QWidget* m_stepBody1;
    QWidget* m_content0;
    QWidget* m_content1;
    TextField* m_nomeEmpresa;
    TextField* m_slug;
    QAction* m_slugStatus;
    TextField* m_email;
    TextField* m_nomeAdmin;
    TextField* m_login;
    TextField* m_senha;
    QLabel* m_erro;
    ProgressRing* m_progress;
    BusyButton* m_continuar;
    QPushButton* m_voltar;
};

} // namespace korva
