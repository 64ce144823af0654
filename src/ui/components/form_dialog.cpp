/*
 * Builds modal forms from a list of field descriptions and hands the typed answers to a coroutine.
 * beginFormFrame and finishFormFrame lay out the title, a scrolling column and the two buttons.
 * Between those two calls, FormDialog puts one widget per field into the column and registers a
 * reader closure per key in m_readers. values() calls every reader and toFields turns the text map
 * into JSON. ask first consults DialogAnswers, then opens the dialog through showAndWait and
 * captures the values before the dialog is deleted.
 */
#include "components/form_dialog.h"
#include "components/ui_helpers.h"

#include "components/dialog_answers.h"
#include "components/dialog_wait.h"
#include "components/fabricante_dropdown.h"
#include "components/mac_address_field.h"
#include "components/select_field.h"
#include "components/text_area_field.h"
#include "components/text_field.h"
#include "components/toggle_switch.h"
#include "shell/theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>

#include <QVBoxLayout>
#include <memory>

namespace korva {

FormFrame beginFormFrame(QDialog* dialog, const QString& title) {
    dialog->setWindowTitle(title);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(16);

    auto* heading = plainLabel(title, dialog);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setFont(AppTheme::font(TypeStyle::titleLarge, 600));
    layout->addWidget(heading);

    // The fields scroll when they do not fit the window.
    auto* scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The column is handed to the scroll area only in finishFormFrame, after every field is in it,
    // so its size hint covers all the fields.
    auto* column = new QWidget(scroll);
    column->setProperty("transparent", true);
    auto* fields = new QVBoxLayout(column);
    fields->setContentsMargins(0, 0, 4, 0);
    fields->setSpacing(16);
    return {layout, scroll, column, fields};
}

void finishFormFrame(QDialog* dialog, const FormFrame& frame, const QString& confirmLabel) {
    // The trailing stretch keeps the fields packed at the top when the scroll area is taller than
    // they need.
    frame.fields->addStretch(1);
    frame.scroll->setWidget(frame.column);
    // Example: with a parent window 900 tall, room is 630; a column wanting 400 gets a minimum of
    // 400, and one wanting 1000 gets 630. Without a parent, room is 600. The minimum is never
    // below 200 unless the fields themselves want less.
    const int wanted = frame.column->sizeHint().height();
    const QWidget* parent = dialog->parentWidget();
    const int room = parent ? parent->window()->height() * 7 / 10 : 600;
    frame.scroll->setMinimumHeight(std::min(wanted, std::max(200, room)));
    frame.dialogLayout->addWidget(frame.scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QObject::tr("Cancelar"), dialog);
    cancel->setObjectName(QStringLiteral("dialogCancel"));
    cancel->setProperty("variant", QStringLiteral("text"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    buttons->addWidget(cancel);
    auto* confirm = new QPushButton(confirmLabel, dialog);
    confirm->setObjectName(QStringLiteral("dialogConfirm"));
    confirm->setProperty("variant", QStringLiteral("filled"));
    // As the dialog's default button, Return outside a multi-line field triggers accept.
    confirm->setDefault(true);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    buttons->addWidget(confirm);
    frame.dialogLayout->addSpacing(4);
    frame.dialogLayout->addLayout(buttons);
}

FormDialog::FormDialog(QWidget* parent, const QString& title, const QList<Field>& fields,
                       const QString& confirmLabel)
    : QDialog(parent) {
    setObjectName(QStringLiteral("formDialog"));
    setMinimumWidth(400);
    const FormFrame frame = beginFormFrame(this, title);
    for (const Field& field : fields)
        frame.fields->addWidget(fieldWidget(field, frame.column));
    finishFormFrame(this, frame, confirmLabel);
}

// Each kind returns the widget to place, and every kind but Heading also registers a reader under
// field.key. QMap::insert replaces, so with a repeated key only the last field answers.
QWidget* FormDialog::fieldWidget(const Field& field, QWidget* parent) {
    const QString objectName = QStringLiteral("formField_") + field.key;
    switch (field.kind) {
    case Kind::Heading: {
        auto* heading = plainLabel(field.label, parent);
        heading->setFont(AppTheme::font(TypeStyle::bodyMedium, 600));
        return heading;
    }
    case Kind::Switch: {
        auto* row = new QWidget(parent);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto* label = plainLabel(field.label, row);
        label->setFont(AppTheme::font(TypeStyle::bodyLarge));
        auto* toggle = new ToggleSwitch(row);
        toggle->setObjectName(objectName);
        toggle->setAccessibleName(field.label);
        // Only the exact text "true" turns it on; "True" or "1" leave it off.
        toggle->setChecked(field.initial == QLatin1String("true"));
        label->setBuddy(toggle);
        rowLayout->addWidget(label, 1);
        rowLayout->addWidget(toggle);
        // The closure holds a raw widget pointer, so it may only run while the dialog lives; this
        // is why ask reads the values on finished.
        m_readers.insert(field.key, [toggle] {
            return toggle->isChecked() ? QStringLiteral("true") : QStringLiteral("false");
        });
        return row;
    }
    case Kind::Fabricante: {
        auto* dropdown = new FabricanteDropdown(parent);
        dropdown->comboBox()->setObjectName(objectName);
        dropdown->setFabricante(field.initial);
        m_readers.insert(field.key, [dropdown] { return dropdown->fabricante(); });
        return dropdown;
    }
    case Kind::Select: {
        auto* select = new SelectField(field.label, parent);
        select->comboBox()->setObjectName(objectName);
        QList<QPair<QString, QVariant>> entries;
        for (const Option& option : field.options)
            entries.append({option.first, option.second});
        select->setEntries(entries);
        // The initial text is handed to select() as a value, the same form as the options' second
        // elements, not as a label.
        select->select(field.initial);
        m_readers.insert(field.key, [select] { return select->value().toString(); });
        return select;
    }
    case Kind::MultiLine: {
        auto* area = new TextAreaField(field.label, 2, parent);
        area->edit()->setObjectName(objectName);
        area->setText(field.initial);
        if (!field.hint.isEmpty())
            area->edit()->setPlaceholderText(field.hint);
        m_readers.insert(field.key, [area] { return area->text(); });
        return area;
    }
    case Kind::Text:
    case Kind::Password:
    case Kind::MacAddress:
        // These three kinds share the single-line path below the switch.
        break;
    }
    // MacAddressField sets its own label, so field.label is not used for that kind.
    TextField* input =
        field.kind == Kind::MacAddress ? new MacAddressField(parent) : new TextField(field.label, parent);
    QLineEdit* edit = input->lineEdit();
    edit->setObjectName(objectName);
    edit->setText(field.initial);
    if (!field.hint.isEmpty())
        edit->setPlaceholderText(field.hint);
    if (field.kind == Kind::Password)
        input->setPassword(true);
    // A maxLength of 0 or less leaves QLineEdit's own limit in place.
    if (field.maxLength > 0)
        edit->setMaxLength(field.maxLength);
    m_readers.insert(field.key, [edit] { return edit->text(); });
    return input;
}

FormDialog::Values FormDialog::values() const {
    Values values;
    // QMap iterates in key order, so the result is sorted by key and not by field order.
    for (auto it = m_readers.cbegin(); it != m_readers.cend(); ++it)
        values.insert(it.key(), it.value()());
    return values;
}

nlohmann::json FormDialog::toFields(const QList<Field>& fields, const Values& values) {
    nlohmann::json out = nlohmann::json::object();
    for (const Field& field : fields) {
        // Fields are walked in their declared order and only keys present in values are written. A
        // prepared answer with fewer keys therefore gives a smaller object, and Heading fields
        // never add a key.
        if (field.kind == Kind::Heading || !values.contains(field.key))
            continue;
        const QString value = values.value(field.key);
        const std::string key = field.key.toStdString();
        // Example: a switch answering "true" becomes JSON true, while a text field answering
        // "true" stays the string "true".
        if (field.kind == Kind::Switch)
            out[key] = value == QLatin1String("true");
        else
            out[key] = value.toStdString();
    }
    return out;
}

QCoro::Task<std::optional<FormDialog::Values>> FormDialog::ask(QWidget* parent, QString title,
                                                               QList<Field> fields, QString confirmLabel) {
    // The title is logged before any prepared answer is taken, so asked() lists prepared and shown
    // dialogs alike.
    DialogAnswers::record(title);
    // A prepared answer returns without building any widget; an inner empty optional reproduces a
    // cancel.
    if (std::optional<std::optional<Values>> prepared = DialogAnswers::takeForm())
        co_return *prepared;
    auto* dialog = new FormDialog(parent, title, fields, confirmLabel);
    // Read while the dialog exists (this connection runs before showAndWait's own).
    auto values = std::make_shared<Values>();
    // The handler runs on every finish, rejections included. The shared_ptr keeps the map alive
    // for the coroutine, and the values are discarded below unless the result is Accepted.
    connect(dialog, &QDialog::finished, dialog, [dialog, values] { *values = dialog->values(); });
    const int result = co_await showAndWait(dialog);
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return *values;
}

} // namespace korva
