/*
 * Shows an error text between a symbol and a dismiss button, on a rounded surface it paints
 * itself. Changes of the local error, the state or the theme all lead to refresh(), which reads
 * the text from the model again, so the banner stores no error apart from what its label shows. It
 * does not show or hide itself: without an error the text is merely empty.
 */
#include "Pemblit/Workspace/ErrorBanner.h"

#include "Pemblit/Core/AppModel.h"
#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Views/ViewPaint.h"
#include "Pemblit/Workspace/PaintedButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace Pemblit {

ErrorBanner::ErrorBanner(AppModel& model, QWidget* parent) : QWidget(parent), m_model(&model)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(9);
    auto* icon = PaintedButton::decoration(PaintedButton::symbol("exclamationmark.circle", 13, Palette::error),
                                           QSize(15, 15), this);
    row->addWidget(icon, 0, Qt::AlignTop);
    m_text = ViewPaint::label(QString(), ViewPaint::font(12), this, true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(m_text, 1, Qt::AlignTop);
    m_dismiss = new PaintedButton(PaintedButton::symbol("xmark", 10, Palette::secondary, true), QSize(15, 15), this);
    m_dismiss->setAccessibleName(QStringLiteral("Dismiss error"));
    connect(m_dismiss, &QAbstractButton::clicked, this, [this] {
        if (!m_model)
            return;
        // Both sources are dealt with, because bannerText() falls back from one to the other: with
        // "A" local and "B" in the state, clearing only the local error would bring up "B".
        m_model->setLocalError("");
        m_model->send(pemblit::JSObject{{"type", "dismissError"}});
    });
    row->addWidget(m_dismiss, 0, Qt::AlignTop);
    connect(&model, &AppModel::localErrorChanged, this, &ErrorBanner::refresh);
    connect(&model, &AppModel::stateChanged, this, &ErrorBanner::refresh);
    connect(&Palette::store(), &ThemeStore::themeChanged, this, &ErrorBanner::refresh);
    refresh();
}

QString ErrorBanner::bannerText(const AppModel& model)
{
    return QString::fromStdString(!model.localError().empty() ? model.localError() : model.state().error);
}

QString ErrorBanner::text() const { return m_model ? bannerText(*m_model) : QString(); }

void ErrorBanner::refresh()
{
    const QString t = text();
    // State changes that leave the error alone arrive here too, so the label is given only a text
    // that differs.
    if (m_text->text() != t)
        m_text->setText(t);
    // Set on each refresh, since the theme may be what changed.
    ViewPaint::setTextColor(m_text, Palette::text());
    update();
}

void ErrorBanner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    ViewPaint::fillContinuous(p, r, 10, Palette::surface());
    ViewPaint::strokeInside(p, r, 10, ViewPaint::alpha(Palette::error(), 0.4));
}

} // namespace Pemblit
