#pragma once

#include "config/operador_permissoes.h"
#include "models/api_models.h"
#include "shell/page.h"
#include "shell/route_params.h"

#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QMap>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace korva {

class RecordListView;
class ToggleSwitch;
struct RecordRow;

// The module check boxes of one operator, on the dialog's own copy of the set. An administrator
// sees a note instead; the choices stay underneath for when the switch goes off again.
class PermissoesEditor : public QWidget {
    Q_OBJECT
public:
    explicit PermissoesEditor(OperadorPermissoes::Set permissoes, QWidget* parent = nullptr);

    void setAdmin(bool admin);
    const OperadorPermissoes::Set& permissoes() const { return m_permissoes; }
    // objectName "modulo_<key>"
    QCheckBox* caixa(const QString& key) const { return m_caixas.value(key); }

private:
    void marcarTodos(bool allowed);

    OperadorPermissoes::Set m_permissoes;
    QLabel* m_nota;
    QWidget* m_modulos;
    QMap<QString, QCheckBox*> m_caixas;
};

// "Novo Operador" (no operator) or "Editar <login>". Always the real window: tests answer it
// through its widgets (line edits and switches "formField_<key>", the editor's check boxes).
class OperadorDialog : public QDialog {
    Q_OBJECT
public:
    struct Answer {
        QString login; // creation only
        QString nome;
        QString senha;       // "Senha" or "Nova senha", as typed
        QString confirmacao; // edition only
        bool ativo = true;
        bool admin = false;
        OperadorPermissoes::Set permissoes;
    };

    OperadorDialog(QWidget* parent, const std::optional<OperadorModel>& operador);

    Answer answer() const;
    PermissoesEditor* editor() const { return m_editor; }
    ToggleSwitch* adminSwitch() const { return m_admin; }

    // The answer on "Criar"/"Salvar", none on "Cancelar".
    static QCoro::Task<std::optional<Answer>> ask(QWidget* parent, std::optional<OperadorModel> operador);

private:
    QLineEdit* addLine(QVBoxLayout* column, const QString& key, const QString& label, const QString& text,
                       bool password);
    ToggleSwitch* addSwitch(QVBoxLayout* column, const QString& key, const QString& label, bool on);

    QLineEdit* m_login = nullptr;
    QLineEdit* m_nome = nullptr;
    QLineEdit* m_senha = nullptr;
    QLineEdit* m_confirmacao = nullptr;
    ToggleSwitch* m_ativo = nullptr;
    ToggleSwitch* m_admin = nullptr;
    PermissoesEditor* m_editor = nullptr;
};

// "Operadores e Permissões": the company's operator accounts. Administrators create them, edit
// them and set their passwords; everybody else only reads the list.
class OperadoresPage : public Page {
    Q_OBJECT
public:
    OperadoresPage(UiContext& context, const RouteParams& params, QWidget* parent = nullptr);
    ~OperadoresPage() override;

    void refresh() override;

    // "admin — acesso total", or "maria | 14/16 módulos".
    static QString resumo(const OperadorModel& operador);
    static RecordRow rowFor(const OperadorModel& operador);

    bool isLoading() const { return m_loading; }
    const QList<OperadorModel>& operadores() const { return m_operadores; }
    RecordListView* lista() const { return m_lista; }

private:
    bool isAdmin() const;
    void applyAdmin();
    void render();
    const OperadorModel* operadorOf(qint64 id) const;
    QCoro::Task<> _load();
    QCoro::Task<> _criar();
    QCoro::Task<> _editar(OperadorModel operador);
    QCoro::Task<> _alterarSenha(OperadorModel operador);

    QList<OperadorModel> m_operadores;
    bool m_loading = true;
    // Bumped by every load: only the latest answer is shown.
    quint64 m_generation = 0;
    std::optional<bool> m_adminShown;

    QToolButton* m_novo;
    QStackedLayout* m_stack;
    QWidget* m_carregando;
    RecordListView* m_lista;
};

} // namespace korva
