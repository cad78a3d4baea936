/*
 * Shows the projects as a column of rows, with a button to add one above and the reconnect and
 * settings links below. The constructor builds the fixed parts once and subscribes refresh to the
 * model, and refresh then brings the rows and the reconnect link in line with the state. Clicks go
 * the other way, into the model, which is checked for null before each use. The shown ids and the
 * rows are kept in the same order, and refresh relies on that to pair rows with projects.
 */
#include "Pemblit/Workspace/WorkspaceSidebar.h"

#include "Pemblit/Core/AppModel.h"
#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Views/SectionLabel.h"
#include "Pemblit/Views/ViewPaint.h"
#include "Pemblit/Workspace/AddProjectMenu.h"
#include "Pemblit/Workspace/PaintedButton.h"
#include "Pemblit/Workspace/Popover.h"
#include "Pemblit/Workspace/ProjectRow.h"
#include "Pemblit/Workspace/WorkspaceSymbol.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace Pemblit {

WorkspaceSidebar::WorkspaceSidebar(AppModel& model, QWidget* parent) : QWidget(parent), m_model(&model)
{
    setFixedWidth(columnWidth);
    // It fills itself with its opaque surface: what lies beneath need not be painted with the
    // working marks' frames.
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 26, 18, 18);
    column->setSpacing(0);

    auto* title = new PaintedButton([](QPainter& p, const QRectF& r, bool) {
        QFont f = ViewPaint::font(14, QFont::DemiBold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, -0.2);
        p.setFont(f);
        p.setPen(Palette::text());
        p.drawText(r.adjusted(4, 6, 0, 0), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Pemblit"));
    }, QSize(190, 6 + int(std::ceil(QFontMetricsF(ViewPaint::font(14, QFont::DemiBold)).height()))), this);
    // The title is a button only for the sake of its painting. These settings keep it from taking
    // clicks or focus and from showing a button's cursor.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    title->setFocusPolicy(Qt::NoFocus);
    title->setCursor(Qt::ArrowCursor);
    title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(title);

    auto* heading = new QHBoxLayout;
    heading->setContentsMargins(4, 22, 0, 10);
    heading->addWidget(new SectionLabel(QStringLiteral("Projects"), this));
    heading->addStretch(1);
    m_add = new PaintedButton(PaintedButton::symbol("plus", 11, Palette::secondary, true), QSize(20, 20), this);
    m_add->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_add->setToolTip(QStringLiteral("Add a project"));
    m_add->setAccessibleName(QStringLiteral("Add a project"));
    connect(m_add, &QAbstractButton::clicked, this, &WorkspaceSidebar::add);
    heading->addWidget(m_add);
    column->addLayout(heading);

    auto* scroll = new QScrollArea(this);
    ViewPaint::thinScrollBars(scroll);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget;
    body->setAutoFillBackground(false);
    m_list = new QVBoxLayout(body);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(2);
    // The stretch stays last, as refresh inserts rows from index 0 on, and so it pushes them to
    // the top when they don't fill the height.
    m_list->addStretch(1);
    scroll->setWidget(body);
    body->setAutoFillBackground(false); // setWidget turned it on
    column->addWidget(scroll, 1);

    const QFont linkFont = ViewPaint::font(11, QFont::Medium);
    // The colours are looked up inside the painter on every paint, so a change of theme needs no
    // more than a repaint. The font is captured because it stays the same.
    m_reconnect = new PaintedButton([linkFont](QPainter& p, const QRectF& r, bool) {
        const QRectF inner = r.adjusted(4, 12, 0, 0);
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::error());
        p.drawEllipse(QRectF(inner.left(), inner.center().y() - 2.5, 5, 5));
        double x = inner.left() + 5 + 7;
        const QFontMetricsF m(linkFont);
        // Draws one piece of text and moves x past it plus a gap of 7. The first starts at 4 + 5 +
        // 7 = 16, after the dot; if it is 70 wide, the next starts at 93.
        auto draw = [&](const QString& t, const QColor& c, const QFont& f) {
            p.setFont(f);
            p.setPen(c);
            p.drawText(QRectF(x, inner.top(), inner.right() - x, inner.height()), Qt::AlignLeft | Qt::AlignVCenter, t);
            x += QFontMetricsF(f).horizontalAdvance(t) + 7;
        };
        draw(QStringLiteral("Codex offline"), Palette::text(), linkFont);
        draw(QStringLiteral("·"), Palette::tertiary(), linkFont);
        QFont bold = ViewPaint::font(11, QFont::DemiBold);
        bold.setUnderline(true);
        draw(QStringLiteral("Reconnect"), Palette::text(), bold);
    }, QSize(190, 12 + int(std::ceil(QFontMetricsF(linkFont).height()))), this);
    m_reconnect->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_reconnect->setAccessibleName(QStringLiteral("Codex offline, Reconnect"));
    m_reconnect->setAccessibleDescription(QStringLiteral("Reconnects to Codex"));
    connect(m_reconnect, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->reconnect();
    });
    column->addWidget(m_reconnect);

    const QFont settingsFont = ViewPaint::font(12);
    m_settings = new PaintedButton([settingsFont](QPainter& p, const QRectF& r, bool) {
        const QRectF inner = r.adjusted(4, 14, 0, 0);
        WorkspaceSymbol::paint(p, "gearshape", QRectF(inner.left(), inner.center().y() - 6.5, 13, 13), 12,
                               Palette::secondary());
        p.setFont(settingsFont);
        p.setPen(Palette::secondary());
        p.drawText(inner.adjusted(19, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Settings"));
    }, QSize(190, 14 + int(std::ceil(QFontMetricsF(settingsFont).height()))), this);
    m_settings->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_settings->setAccessibleName(QStringLiteral("Settings"));
    connect(m_settings, &QAbstractButton::clicked, this, [this] {
        // While the gate is closed the click does nothing, and the selected task is kept too.
        if (!m_model || !m_model->gate().isOpen)
            return;
        m_model->setSelectedTaskID(std::nullopt);
        m_model->setSettingsOpen(true);
        // The hook may be unset, in which case the settings open without the window being brought
        // up.
        if (m_model->showWindow)
            m_model->showWindow();
    });
    column->addWidget(m_settings);

    model.onChangeButLevel(this, &WorkspaceSidebar::refresh);
    ViewPaint::followTheme(this);
    // The subscription reports later changes only, so the first state has to be applied by hand.
    refresh();
}

// All four conditions have to hold. A disconnected model with projects still gives false while its
// helper is stopped or a setup is pending, so the link doesn't appear beside the setup card.
bool WorkspaceSidebar::showsReconnect(const AppModel& model)
{
    return !model.state().projects.empty() && !model.state().connected && !model.helperStopped() && !model.setup();
}

// With nothing to suggest, the click goes straight to the model's addProject. Otherwise the
// suggestions open in a popover under the add button, and one that is already open is left alone.
void WorkspaceSidebar::add()
{
    if (!m_model)
        return;
    if (m_model->suggestedProjects().empty()) {
        m_model->addProject();
        return;
    }
    if (m_popover)
        return;
    // The menu keeps this callback, so it holds a guarded pointer and not a bare this: the sidebar
    // or the popover may be gone by the time it is called.
    QPointer<WorkspaceSidebar> self(this);
    auto* menu = new AddProjectMenu(*m_model, [self] {
        if (self && self->m_popover)
            self->m_popover->close();
    });
    m_popover = new Popover(menu, m_add);
    m_popover->open();
}

void WorkspaceSidebar::refresh()
{
    if (!m_model)
        return;
    const std::vector<Project>& projects = m_model->state().projects;
    std::vector<std::string> ids;
    for (const Project& p : projects)
        ids.push_back(p.id);
    // Compares ids in order, so adding, removing or reordering rebuilds all the rows: a, b turning
    // into b, a does. A renamed project keeps its id and its row.
    if (ids != m_shownIds) {
        for (ProjectRow* row : m_rows)
            ViewPaint::retire(row, m_list); // its menu may be running
        m_rows.clear();
        int i = 0;
        for (const Project& p : projects) {
            auto* row = new ProjectRow(*m_model, p, this);
            m_list->insertWidget(i++, row);
            m_rows.push_back(row);
        }
        // Has to change together with the rows. The other branch indexes both lists by the same i,
        // which is valid only because equal ids mean equal count and order.
        m_shownIds = ids;
    } else {
        // Only a changed name or folder hands the row its project again; the other rows are left
        // as they are.
        for (size_t i = 0; i < m_rows.size(); ++i)
            if (!(m_rows[i]->project().name == projects[i].name && m_rows[i]->project().cwd == projects[i].cwd))
                m_rows[i]->setProject(projects[i]);
    }
    m_reconnect->setVisible(showsReconnect(*m_model));
}

// Has to cover the whole rectangle: with WA_OpaquePaintEvent Qt doesn't clear the area first, and
// an unpainted part would keep stale pixels.
void WorkspaceSidebar::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Palette::surface());
}

} // namespace Pemblit
