/*
 * Shows one project as a select button with a menu button beside it, and derives everything it
 * displays from the model's state. A stateChanged signal or a new project runs refresh, which sets
 * the texts, rebuilds the key of the cached drawing and shows or hides the working mark. The row
 * paints the active background itself, while the buttons paint their own content through caches.
 * Clicks go to the model, and the row changes only when the state does.
 */
#include "Pemblit/Workspace/ProjectRow.h"

#include "Pemblit/Core/AppModel.h"
#include "Pemblit/Presence/WorkingMark.h"
#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Views/ViewPaint.h"
#include "Pemblit/Workspace/PaintedButton.h"
#include "Pemblit/Workspace/WorkspaceSymbol.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLocale>
#include <QMenu>
#include <QPainter>

namespace Pemblit {

namespace {

// The statuses of unfinished tasks. Any other status counts as finished, which is what makes a
// project clearable.
bool waitingOrRunning(const std::string& status) { return status == "pending" || status == "queued" || status == "editing"; }

} // namespace

// Without an active project id no row is active.
bool ProjectRow::active(const PetState& state, const Project& project)
{
    return state.activeProjectId && *state.activeProjectId == project.id;
}

// Counts the project's unfinished tasks, leaving out those already applied. One queued and one
// editing task give a count of 2 with editing set; a queued task with appliedAt set adds nothing.
ProjectRow::Work ProjectRow::work(const PetState& state, const Project& project)
{
    Work w;
    for (const PetTask& t : state.tasks) {
        if (t.projectId != project.id || !waitingOrRunning(t.status) || t.appliedAt)
            continue;
        ++w.count;
        w.editing = w.editing || t.status == "editing";
    }
    return w;
}

// One finished task is enough. Unlike work, this does not look at appliedAt.
bool ProjectRow::clearable(const PetState& state, const Project& project)
{
    for (const PetTask& t : state.tasks)
        if (t.projectId == project.id && !waitingOrRunning(t.status))
            return true;
    return false;
}

ProjectRow::ProjectRow(AppModel& model, Project project, QWidget* parent)
    : QWidget(parent), m_model(&model), m_project(std::move(project))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 5, 4, 5);
    layout->setSpacing(4);
    m_select = new PaintedButton([this](QPainter& painter, const QRectF& r, bool) {
        if (!m_model)
            return;
        // The working mark animates over the row: its text is laid out once a change, not every
        // frame, under a key made when the state changes.
        m_selectCache.draw(painter, *m_select, m_selectKey, [&](QPainter& p) {
            const PetState& s = m_model->state();
            const bool on = active(s, m_project);
            const Work w = work(s, m_project);
            // The right end of the room left for the name. The count or the working mark takes its
            // share first, and the name is elided in what remains.
            double right = r.right();
            if (w.count > 0 && !w.editing) {
                QFont f = ViewPaint::font(10, QFont::Medium);
                f.setStyleHint(QFont::Monospace);
                const QString n = QLocale().toString(w.count);
                const double width = QFontMetricsF(f).horizontalAdvance(n);
                p.setFont(f);
                p.setPen(Palette::tertiary());
                p.drawText(QRectF(right - width, r.top(), width, r.height()), Qt::AlignRight | Qt::AlignVCenter, n);
                right -= width + 4;
            } else if (w.editing) {
                // Keeps the place where placeMark puts the 10-wide mark, plus a gap of 4. The
                // count is not drawn while a task is being edited.
                right -= 10 + 4;
            }
            p.setFont(ViewPaint::font(12, on ? QFont::Medium : QFont::Normal));
            p.setPen(on ? Palette::text() : Palette::secondary());
            ViewPaint::elided(p, QRectF(r.left(), r.top(), right - r.left(), r.height()),
                              QString::fromStdString(m_project.name), Qt::AlignLeft | Qt::AlignVCenter, Qt::ElideMiddle);
        });
    }, QSize(150, 18), this);
    m_select->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The model pointer is checked at each click because the model may be destroyed before the
    // row.
    connect(m_select, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->selectProject(m_project);
    });
    layout->addWidget(m_select, 1);

    m_menuButton = new PaintedButton([this](QPainter& painter, const QRectF& r, bool) {
        // The key is empty because the dots depend on nothing in the project or the state.
        m_menuCache.draw(painter, *m_menuButton, QString(),
                         [&](QPainter& p) { WorkspaceSymbol::paint(p, "ellipsis", r, 13, Palette::secondary()); });
    }, QSize(18, 18), this);
    m_menuButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_menuButton, &QAbstractButton::clicked, this, [this] {
        QMenu* menu = buildMenu();
        // Set here and not in buildMenu: a menu opened by a click goes when it closes, while one
        // built by another caller lives until that caller or the row deletes it.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height())));
    });
    layout->addWidget(m_menuButton);

    connect(&model, &AppModel::stateChanged, this, &ProjectRow::refresh);
    ViewPaint::followTheme(this);
    refresh();
}

// Lets a row be reused for another project. No signal announces the change, so the row refreshes
// itself.
void ProjectRow::setProject(Project project)
{
    m_project = std::move(project);
    refresh();
}

QMenu* ProjectRow::buildMenu()
{
    auto* menu = new QMenu(this);
    QPointer<AppModel> model = m_model;
    // The actions work on copies, so an open menu still acts on the project it was built for if
    // setProject changes the row meanwhile.
    const Project project = m_project;
    QAction* clear = menu->addAction(QStringLiteral("Clear edits"), menu, [model, project] {
        if (model)
            model->clearEdits(project);
    });
    // Decided once, when the menu is built: the click handler builds a new menu each time, so it
    // opens with the current answer.
    clear->setEnabled(m_model && clearable(m_model->state(), m_project));
    menu->addAction(QStringLiteral("Remove project"), menu, [model, project] {
        if (model)
            model->send(pemblit::JSObject{{"type", "removeProject"}, {"id", project.id}});
    });
    return menu;
}

// Asks isHidden and not isVisible, so the answer holds even while the row or its window is not
// shown.
bool ProjectRow::showsWorkingMark() const { return m_mark && !m_mark->isHidden(); }

// Brings the row in line with the state. Once the model is gone, the last texts simply stay.
void ProjectRow::refresh()
{
    if (!m_model)
        return;
    const PetState& s = m_model->state();
    const bool on = active(s, m_project);
    const Work w = work(s, m_project);
    m_select->setToolTip(ViewPaint::plainToolTip(QString::fromStdString(m_project.cwd)));
    m_select->setCheckable(true);
    m_select->setChecked(on);
    m_select->setAccessibleName(QString::fromStdString(m_project.name));
    m_select->setAccessibleDescription(w.editing ? QStringLiteral("Editing")
                                       : w.count ? QStringLiteral("%1 queued").arg(QLocale().toString(w.count))
                                                 : QString());
    m_menuButton->setAccessibleName(QString::fromStdString(m_project.name) + " actions");
    // Holds all that the drawing takes from the state and the project. An active project named
    // "site" with two waiting edits gives "1|2|0|site". The name is appended after the arg calls,
    // so a "%1" in it is not replaced.
    m_selectKey = QStringLiteral("%1|%2|%3|").arg(on).arg(w.count).arg(w.editing) + QString::fromStdString(m_project.name);
    if (w.editing && !m_mark) {
        // The ring and its glow overflow the mark's square on every side: inside the select
        // button they would be cut off at its edges, so the mark lies on the row, under the
        // actions button that follows it.
        m_mark = new WorkingMark(10, this);
        m_mark->setAccessibleName(QStringLiteral("Editing"));
        m_mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_mark->stackUnder(m_menuButton);
        // Installed together with the mark, which is made once and afterwards only hidden or
        // shown, so the filter is needed no earlier.
        m_select->installEventFilter(this);
    }
    if (m_mark) {
        m_mark->setVisible(w.editing);
        // The button may have moved before the mark existed, when no filter was watching it.
        placeMark();
    }
    update();
    // The button is a widget of its own and caches its drawing: it needs its own repaint to pick
    // up the new key.
    m_select->update();
}

void ProjectRow::placeMark()
{
    // Puts the mark at the button's right end, centred in height. For a button 150 by 18 that is
    // 140 across and 4 down from the button's corner, in the row's coordinates.
    if (m_mark)
        m_mark->moveSquareTo(m_select->pos() + QPoint(m_select->width() - 10, (m_select->height() - 10) / 2));
}

bool ProjectRow::eventFilter(QObject* watched, QEvent* event)
{
    // The layout moves the select button without resizing the row, as when it first lays out.
    if (watched == m_select && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placeMark();
    // The event is only observed: the button still handles its own move or resize.
    return QWidget::eventFilter(watched, event);
}

void ProjectRow::paintEvent(QPaintEvent*)
{
    // Only the active row has a background and an edge.
    if (!m_model || !active(m_model->state(), m_project))
        return;
    // The working mark animates over the row: its shape is drawn once, not every frame.
    QPainter painter(this);
    m_rowCache.draw(painter, *this, QString(), [this](QPainter& p) {
        const QRectF r(rect());
        ViewPaint::fillContinuous(p, r, 7, ViewPaint::alpha(Palette::text(), 0.06));
        ViewPaint::strokeInside(p, r, 7, ViewPaint::hairline());
    });
}

} // namespace Pemblit
