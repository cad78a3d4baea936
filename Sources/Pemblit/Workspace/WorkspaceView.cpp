/*
 * Builds the main window's content and keeps it in step with the model. The constructor subscribes
 * refresh() to the model's changes; it chooses between the permission screen and the workspace,
 * creates the workspace on first need, then updates the header, cards, banner and toast, and ends
 * with the modal sheet. The permission screen, the workspace and the sheet are direct children
 * outside any layout, so their geometry is set by hand on creation and in resizeEvent(). The
 * toast's fade advances through stepFades(), which refresh() calls once itself before leaving the
 * rest to the frame timer.
 */
#include "Pemblit/Workspace/WorkspaceView.h"

#include "Pemblit/Core/AppModel.h"
#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Views/CanceledToast.h"
#include "Pemblit/Views/PermissionsView.h"
#include "Pemblit/Views/SectionLabel.h"
#include "Pemblit/Views/TaskDetail.h"
#include "Pemblit/Views/ViewPaint.h"
#include "Pemblit/Workspace/EditsList.h"
#include "Pemblit/Workspace/ErrorBanner.h"
#include "Pemblit/Workspace/FrameTimer.h"
#include "Pemblit/Workspace/Hairline.h"
#include "Pemblit/Workspace/InertPane.h"
#include "Pemblit/Workspace/ModelButton.h"
#include "Pemblit/Workspace/SettingsView.h"
#include "Pemblit/Workspace/SetupCard.h"
#include "Pemblit/Workspace/TalkCard.h"
#include "Pemblit/Workspace/WorkspaceSidebar.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace Pemblit {

namespace {

// HeaderTitle uses this font both to measure its fixed height and to draw, so the two must stay
// the same or the text may no longer fit.
QFont titleFont()
{
    QFont f = ViewPaint::font(26, QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, -0.6);
    return f;
}

// The header's project name (or the tagline), on one line, cut in the middle.
class HeaderTitle : public QWidget {
public:
    HeaderTitle(WorkspaceView* view, QWidget* parent) : QWidget(parent), m_view(view)
    {
        setFixedHeight(int(std::ceil(QFontMetricsF(titleFont()).height())));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        ViewPaint::followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(titleFont());
        p.setPen(Palette::text());
        // The text is fetched from the view at paint time, so a changed project name needs no more
        // than an update() of this widget.
        ViewPaint::elided(p, QRectF(rect()), m_view->headerText(), Qt::AlignLeft | Qt::AlignVCenter, Qt::ElideMiddle);
    }

private:
    WorkspaceView* m_view;
};

} // namespace

WorkspaceView::WorkspaceView(AppModel& model, QWidget* parent) : QWidget(parent), m_model(&model)
{
    setMinimumSize(850, 650);
    // It fills itself with the opaque background: the window beneath need not be painted again
    // with every frame of the pet and the working marks.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Must exist before the refresh() below, which may start it. The callback's result says
    // whether a fade is still running.
    m_frames = new FrameTimer(this, [this] { return stepFades(); });
    model.onChangeButLevel(this, &WorkspaceView::refresh);
    connect(&Palette::store(), &ThemeStore::themeChanged, this, [this] { update(); });
    refresh();
}

QString WorkspaceView::headerText() const
{
    if (!m_model)
        return {};
    const std::optional<Project> project = m_model->state().activeProject();
    return project ? QString::fromStdString(project->name) : QString::fromUtf8(tagline);
}

void WorkspaceView::refresh()
{
    if (!m_model)
        return;
    AppModel& model = *m_model;
    if (!model.gate().isOpen) {
        if (!m_permissions) {
            delete m_modal;
            m_modal = nullptr;
            // With the key left in place, refreshModal() would take the deleted sheet for the
            // current one once the gate opens and would not build it again.
            m_modalKey.clear();
            delete m_workspace;
            m_workspace = nullptr;
            m_permissions = new PermissionsView(model, this);
            m_permissions->setGeometry(rect());
            m_permissions->show();
        }
        return;
    }
    ViewPaint::retire(m_permissions); // its own button may have opened the gate
    m_permissions = nullptr;
    // The code after this block uses the widgets made here without null checks, so the block has
    // to stay ahead of it.
    if (!m_workspace) {
        m_workspace = new InertPane(this);
        auto* row = new QHBoxLayout(m_workspace);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        m_sidebar = new WorkspaceSidebar(model, m_workspace);
        row->addWidget(m_sidebar);
        row->addWidget(new Hairline(m_workspace, Qt::Vertical));
        auto* main = new QVBoxLayout;
        main->setContentsMargins(32, 30, 32, 20);
        main->setSpacing(0);
        // The stretch gives this column all the width left beside the sidebar and the hairline.
        row->addLayout(main, 1);

        m_header = new QWidget(m_workspace);
        auto* header = new QVBoxLayout(m_header);
        header->setContentsMargins(0, 0, 0, 22);
        header->setSpacing(8);
        m_title = new HeaderTitle(this, m_header);
        header->addWidget(m_title);
        main->addWidget(m_header);

        // Holds the talk card and the setup card in the same place; which of them shows is decided
        // further down.
        m_cardSlot = new QWidget(m_workspace);
        auto* cardLayout = new QVBoxLayout(m_cardSlot);
        cardLayout->setContentsMargins(0, 0, 0, 0);
        m_talk = new TalkCard(model, m_cardSlot);
        cardLayout->addWidget(m_talk);
        main->addWidget(m_cardSlot);

        m_bannerSpace = new QWidget(m_workspace);
        m_bannerSpace->setFixedHeight(12);
        main->addWidget(m_bannerSpace);
        m_banner = new ErrorBanner(model, m_workspace);
        main->addWidget(m_banner);

        auto* heading = new QHBoxLayout;
        heading->setContentsMargins(0, 30, 0, 10);
        heading->addWidget(new SectionLabel(QStringLiteral("Edits"), m_workspace), 0, Qt::AlignVCenter);
        heading->addStretch(1);
        m_toast = new CanceledToast(model, m_workspace);
        m_toast->setGraphicsEffect(new QGraphicsOpacityEffect(m_toast));
        m_toast->hide();
        // Matches the hidden toast: the fade's target is 0, so the first canceled edit counts as a
        // change and brings the toast in.
        m_toastFade.set(0);
        heading->addWidget(m_toast);
        main->addLayout(heading);

        m_edits = new EditsList(model, m_workspace);
        main->addWidget(m_edits, 1);
        m_workspace->setGeometry(rect());
        m_workspace->show();
    }

    // Header.
    const std::optional<Project> active = model.state().activeProject();
    m_title->setToolTip(active ? ViewPaint::plainToolTip(QString::fromStdString(active->cwd)) : QString());
    m_title->update();
    const std::optional<std::string> activeId = active ? std::optional(active->id) : std::nullopt;
    if (activeId != m_modelButtonProject) {
        ViewPaint::retire(m_modelButton);
        m_modelButton = nullptr;
        if (active) {
            m_modelButton = new ModelButton(model, *active, m_header);
            m_header->layout()->addWidget(m_modelButton);
        }
        m_modelButtonProject = activeId;
    }

    // Talk card or setup card.
    if (const std::optional<AgentSetup> setup = model.setup()) {
        if (!m_setup) {
            m_setup = new SetupCard(model, *setup, m_cardSlot);
            m_cardSlot->layout()->addWidget(m_setup);
        } else {
            m_setup->setSetup(*setup);
        }
        // Hidden rather than deleted, so the same card comes back when the setup is done.
        m_talk->hide();
    } else {
        // Its own button may have made it go.
        ViewPaint::retire(m_setup);
        m_setup = nullptr;
        m_talk->show();
    }

    // The spacer follows the banner, otherwise its 12 pixels would remain as a gap when there is
    // no error.
    const bool banner = !ErrorBanner::bannerText(model).isEmpty();
    m_banner->setVisible(banner);
    m_bannerSpace->setVisible(banner);
    const double toast = model.state().canceled ? 1 : 0;
    // Compared with the fade's target, not its present value, so a refresh halfway through a fade
    // does not start it over.
    if (toast != m_toastFade.target()) {
        // A fade nobody can see is skipped: the value jumps straight to its end.
        if (isVisible())
            m_toastFade.to(toast, model.now());
        else
            m_toastFade.set(toast);
        // Only showing happens here. On the way out the toast has to stay visible until
        // stepFades() hides it at the end of the fade.
        if (toast > 0)
            m_toast->show();
        // Applies the first opacity at once, so the toast does not appear for a frame with an old
        // one. The timer is needed only if the fade is still running.
        if (stepFades())
            m_frames->start();
    }
    refreshModal();
}

// Gives 0 when the model is gone or the toast is not visible, whatever value the fade holds.
double WorkspaceView::toastOpacity() const
{
    return m_model && m_toast && m_toast->isVisible() ? m_toastFade.value(m_model->now()) : 0;
}

bool WorkspaceView::stepFades()
{
    if (!m_model || !m_toast)
        return false;
    // One reading of the clock serves both calls, so the opacity and the running flag describe the
    // same moment.
    const double now = m_model->now();
    const double opacity = m_toastFade.value(now);
    const bool running = m_toastFade.running(now);
    if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_toast->graphicsEffect())) {
        effect->setOpacity(opacity);
        // Drawn straight while fully shown: the effect paints through an offscreen copy.
        effect->setEnabled(running || opacity < 1);
    }
    // A finished fade to 1 leaves the toast up; only a finished fade to 0 hides it.
    if (!running && m_toastFade.target() == 0)
        m_toast->hide();
    return running;
}

// Relies on refresh() for a live model and an existing workspace, both of which it uses unchecked.
void WorkspaceView::refreshModal()
{
    AppModel& model = *m_model;
    // Identifies the sheet that should be open: "task:" plus the id, "settings", or empty for
    // none. A selected task wins over open settings. An unchanged key keeps the present sheet and
    // whatever the user has done in it, while another task id replaces it.
    std::string key;
    if (model.selectedTaskID())
        key = "task:" + *model.selectedTaskID();
    else if (model.settingsOpen())
        key = "settings";
    if (key == m_modalKey)
        return;
    m_modalKey = key;
    // Drop the old sheet first: hiding a settings sheet ends any shortcut recording. It is deleted
    // later, as its own close button may be what closed it.
    ViewPaint::retire(m_modal);
    m_modal = nullptr;
    // The close callbacks hold the model weakly, as the sheet may call them after the model is
    // gone.
    QPointer<AppModel> guarded(&model);
    // The order of these tests must match the one that made the key, or the key would name a
    // different sheet from the one shown.
    if (model.selectedTaskID()) {
        m_modal = new TaskDetail(model, *model.selectedTaskID(), [guarded] {
            if (guarded)
                guarded->setSelectedTaskID(std::nullopt);
        }, false, false, this);
    } else if (model.settingsOpen()) {
        m_modal = new SettingsView(model, [guarded] {
            if (guarded)
                guarded->setSettingsOpen(false);
        }, this);
    }
    // Runs on closing as well, when there is no sheet, and so makes the workspace usable again.
    m_workspace->setInert(m_modal != nullptr);
    if (m_modal) {
        m_modal->setGeometry(rect());
        m_modal->show();
        // The sheet is a sibling of the workspace, so it has to be raised to lie on top of it.
        m_modal->raise();
        m_modal->setFocus();
    }
}

void WorkspaceView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    for (QWidget* w : {static_cast<QWidget*>(m_permissions), static_cast<QWidget*>(m_workspace),
                       static_cast<QWidget*>(m_modal)})
        if (w)
            w->setGeometry(rect());
}

// WA_OpaquePaintEvent promises Qt that this covers every pixel, so the fill has to span the whole
// rectangle.
void WorkspaceView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Palette::background());
}

} // namespace Pemblit
