/*
 * Renders the occurrence's audit records as rows. Each row has a round coloured badge, a label,
 * and an optional detail and time. A fixed table, kAcoes, maps each action key to a translatable
 * label, an icon name and a colour. acaoOf looks a key up in it, and the three static accessors
 * supply fallbacks for keys not in the table. setLogs compares a signature of the records and
 * rebuilds only when it changed, the same way the events tab does.
 */
#include "pages/ocorrencia_detalhe_page/ocorrencia_historico_tab.h"
#include "components/ui_helpers.h"
#include "models/timestamp_text.h"

#include "pages/ocorrencia_detalhe_page/detalhe_widgets.h"
#include "shell/icons.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace korva {

namespace {
constexpr int kOcorrenciaHistoricoMaxWidth = 960;
constexpr int kOcorrenciaHistoricoBadge = 40;

// One table entry: the action key from the record, the label (marked for translation under the
// class's context), the icon name and an ARGB colour.
struct Acao {
    const char* acao;
    const char* rotulo;
    const char* icone;
    QRgb cor;
};

// Colours are ARGB with full alpha; the badge lowers the alpha itself for its background.
constexpr QRgb kCinza = 0xFF9E9E9E;
constexpr QRgb kRoxo = 0xFF673AB7;
constexpr QRgb kOcorrenciaHistoricoAzul = 0xFF2196F3;

// Lookup returns the first entry whose key matches exactly. Keys here are distinct, so each known
// action resolves to one entry.
const Acao kAcoes[] = {
    {"criada", QT_TRANSLATE_NOOP("korva::OcorrenciaHistoricoTab", "Ocorrência criada"), "add_alert", kCinza},
    {"observacao", QT_TRANSLATE_NOOP("korva::OcorrenciaHistoricoTab", "Observação registrada"), "edit_note",
     0xFF009688},
    {"em_espera", QT_TRANSLATE_NOOP("korva::OcorrenciaHistoricoTab", "Colocada em espera"), "pause_circle",
     0xFFFF9800},
    {"reaberta_manual", QT_TRANSLATE_NOOP("korva::OcorrenciaHistoricoTab", "Reaberta manualmente"),
     "play_arrow", kOcorrenciaHistoricoAzul},
    {"reativada_espera", QT_TRANSLATE_NOOP("korva::OcorrenciaHistoricoTab", "Reativada (fim da espera)"),
     "play_arrow", kOcorrenciaHistoricoAzul},
    {"resolvida", QT_TRANSLATE_NOOP("korva::OcorrenciaHistoricoTab", "Concluída"), "check_circle",
     0xFF4CAF50},
    {"sms_enviado", QT_TRANSLATE_NOOP("korva::OcorrenciaHistoricoTab", "SMS enviado"), "message", kRoxo},
    {"email_enviado", QT_TRANSLATE_NOOP("korva::OcorrenciaHistoricoTab", "E-mail enviado"), "email", kRoxo},
    {"ligacao_registrada", QT_TRANSLATE_NOOP("korva::OcorrenciaHistoricoTab", "Ligação registrada"), "phone",
     kRoxo},
    {"travada", QT_TRANSLATE_NOOP("korva::OcorrenciaHistoricoTab", "Atendimento iniciado"), "history",
     kCinza},
    {"travada_forcada", QT_TRANSLATE_NOOP("korva::OcorrenciaHistoricoTab", "Atendimento assumido"), "history",
     kCinza},
    {"liberada", QT_TRANSLATE_NOOP("korva::OcorrenciaHistoricoTab", "Trava liberada"), "history", kCinza},
};

// Linear scan with an exact, case-sensitive comparison. It returns nullptr for an unknown key,
// which each accessor turns into its fallback.
const Acao* acaoOf(const QString& acao) {
    for (const Acao& a : kAcoes) {
        if (acao == QLatin1String(a.acao))
            return &a;
    }
    return nullptr;
}

// The action's icon in its colour on a round background of the same colour at 15 %.
QPixmap badge(const QString& icone, const QColor& cor, qreal dpr) {
    // Sized in device pixels and then given the ratio. At dpr 2 it is 80×80 physical pixels but
    // paints as 40×40 logical.
    QPixmap pixmap(QSize(kOcorrenciaHistoricoBadge, kOcorrenciaHistoricoBadge) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fundo = cor;
    // The background is the action's own colour at 15 % alpha, so the badge tints by action.
    fundo.setAlphaF(0.15f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fundo);
    painter.drawEllipse(QRectF(0, 0, kOcorrenciaHistoricoBadge, kOcorrenciaHistoricoBadge));
    const int size = 22;
    // The 22 px icon is centred: (40 − 22) / 2 = 9 logical pixels from the left and top edges.
    painter.drawPixmap((kOcorrenciaHistoricoBadge - size) / 2, (kOcorrenciaHistoricoBadge - size) / 2,
                       Icons::pixmap(icone, cor, size, dpr));
    return pixmap;
}
} // namespace

QString OcorrenciaHistoricoTab::_rotuloAcao(const QString& acao) {
    const Acao* a = acaoOf(acao);
    // tr here runs in the same context the table's QT_TRANSLATE_NOOP used, so the stored label is
    // found in the translations. An unknown key such as "x_y" is shown as "x_y".
    return a ? tr(a->rotulo) : acao;
}

QString OcorrenciaHistoricoTab::_iconeAcao(const QString& acao) {
    const Acao* a = acaoOf(acao);
    // Unknown keys get the generic history icon.
    return a ? QString(QLatin1String(a->icone)) : QStringLiteral("history");
}

QColor OcorrenciaHistoricoTab::_corAcao(const QString& acao) {
    const Acao* a = acaoOf(acao);
    // Unknown keys get the same grey as the neutral actions.
    return QColor::fromRgb(a ? a->cor : kCinza);
}

OcorrenciaHistoricoTab::OcorrenciaHistoricoTab(QWidget* parent)
    : QScrollArea(parent) {
    setObjectName(QStringLiteral("tabHistorico"));
    m_column = scrollingColumn(this, kOcorrenciaHistoricoMaxWidth);
    m_column->setSpacing(0);
    setLogs({});
}

void OcorrenciaHistoricoTab::setLogs(const QList<nlohmann::json>& logs) {
    const QString signature = detalhe::signatureOf(logs);
    if (signature == m_signature)
        return;
    m_signature = signature;
    detalhe::clearLayout(m_column);

    const AppColors& colors = AppTheme::current();
    if (logs.isEmpty()) {
        detalhe::addEmptyText(m_column, tr("Nenhum registro no histórico."), QStringLiteral("historicoVazio"),
                              widget());
        return;
    }
    // The ratio is read once per rebuild and used for every badge in it.
    const qreal dpr = devicePixelRatioF();
    for (qsizetype i = 0; i < logs.size(); ++i) {
        const nlohmann::json& log = logs.at(i);
        const QString acao = detalhe::textOf(log, "acao");
        const QString detalheTexto = detalhe::textOf(log, "detalhe");
        const QString criadoEm = detalhe::textOf(log, "criado_em");

        auto* row = new QWidget(widget());
        row->setObjectName(QStringLiteral("historico_") + QString::number(i));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->setSpacing(16);
        auto* icon = plainLabel(row);
        icon->setObjectName(QStringLiteral("historicoIcone"));
        // The chosen icon name and colour are also set on the label as properties, alongside the
        // painted pixmap.
        icon->setProperty("icone", _iconeAcao(acao));
        icon->setProperty("cor", _corAcao(acao));
        icon->setPixmap(badge(_iconeAcao(acao), _corAcao(acao), dpr));
        icon->setFixedSize(kOcorrenciaHistoricoBadge, kOcorrenciaHistoricoBadge);
        layout->addWidget(icon, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel* titulo =
            makeLabel(_rotuloAcao(acao), AppTheme::font(TypeStyle::bodyLarge, 500), colors.primaryText, row);
        titulo->setObjectName(QStringLiteral("historicoTitulo"));
        texts->addWidget(titulo);
        // The detail and time lines are added only when non-empty. A record with only "acao" shows
        // just its title.
        if (!detalheTexto.isEmpty()) {
            QLabel* d =
                makeLabel(detalheTexto, AppTheme::font(TypeStyle::bodyMedium), colors.secondaryText, row);
            d->setObjectName(QStringLiteral("historicoDetalhe"));
            d->setWordWrap(true);
            texts->addWidget(d);
        }
        if (!criadoEm.isEmpty()) {
            QLabel* quando = makeLabel(formatTimestamp(criadoEm), AppTheme::font(TypeStyle::bodySmall),
                                       colors.outline, row);
            // The label shows the formatted time; the tooltip keeps the raw text.
            quando->setToolTip(plainToolTip(criadoEm));
            quando->setObjectName(QStringLiteral("historicoData"));
            texts->addWidget(quando);
        }
        layout->addLayout(texts, 1);
        // Dividers go only between rows: n records get n−1 dividers.
        if (i > 0)
            m_column->addWidget(makeDivider(widget()));
        m_column->addWidget(row);
    }
    m_column->addStretch(1);
}

} // namespace korva
