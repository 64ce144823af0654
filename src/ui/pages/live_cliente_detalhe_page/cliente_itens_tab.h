#pragma once

#include "components/form_dialog.h"
#include "components/record_list_model.h"

#include <QList>
#include <QWidget>

#include <nlohmann/json.hpp>

class QPushButton;

namespace korva {

class RecordListView;

// The five lists that belong to a client, told once: texts, rows and dialog fields.
namespace cliente_itens {

enum class Tipo { Setores, Zonas, Usuarios, Contatos, Cameras };

struct Textos {
    QString aba;           // tab title: "Setores"
    QString novo;          // the button: "Novo Setor", "Nova câmera"
    QString vazio;         // "Nenhum Setor cadastrado."
    QString novoTitulo;    // new dialog: "Novo setor"
    QString excluirTitulo; // "Excluir setor"
};

const Textos& textos(Tipo tipo);
// The row of an item: its name (cameras: the place) over the kind's subtitle.
RecordRow row(Tipo tipo, const nlohmann::json& item);
// The name a deletion asks about.
QString nome(Tipo tipo, const nlohmann::json& item);
QString editarTitulo(Tipo tipo, const nlohmann::json& item);
// The dialog's fields: empty (with the kind's defaults) for a new item, filled from `item` to edit.
// AppServices turns the answers into each kind's request body.
QList<FormDialog::Field> campos(Tipo tipo, const nlohmann::json* item);

} // namespace cliente_itens

// One sub-resource tab: "Novo …" at the top right, then the list or "Nenhum … cadastrado.". Edit
// and delete are the row buttons; double-click or Enter edits, Delete deletes. The screen runs the
// dialogs and the calls.
class ClienteItensTab : public QWidget {
    Q_OBJECT
public:
    ClienteItensTab(cliente_itens::Tipo tipo, QWidget* parent = nullptr);

    cliente_itens::Tipo tipo() const { return m_tipo; }
    void setItens(const QList<nlohmann::json>& itens);
    const QList<nlohmann::json>& itens() const { return m_itens; }
    // The item with `id`, if listed.
    const nlohmann::json* item(qint64 id) const;
    RecordListView* lista() const { return m_lista; }

Q_SIGNALS:
    void novoPedido();
    void editarPedido(qint64 id);
    void excluirPedido(qint64 id);

private:
    cliente_itens::Tipo m_tipo;
    QList<nlohmann::json> m_itens;
    RecordListView* m_lista;
};

} // namespace korva
