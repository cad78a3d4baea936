/*
 * Keeps a scrolling column of widgets in step with the model's active tasks. A state change runs
 * refresh(), which settles the empty state, drops entries whose task went or changed kind, then
 * walks the tasks in order to update, move or create widgets. m_entries maps a task id to its
 * widget, and the pending flag beside it tells which of the two widget classes the pointer really
 * is. The layout holds the empty-state widget first, if there is one, then the entries, then a
 * stretch.
 */
#include "Pemblit/Workspace/EditsList.h"

#include "Pemblit/Core/AppModel.h"
#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Views/PendingCard.h"
#include "Pemblit/Views/TaskRow.h"
#include "Pemblit/Views/ViewPaint.h"
#include "Pemblit/Workspace/AddProjectList.h"
#include "Pemblit/Workspace/WorkspaceSymbol.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include <unordered_set>

namespace Pemblit {

namespace {

// Projects exist but the active one has no edits yet.
class ScribbleHint : public QWidget {
public:
    explicit ScribbleHint(QWidget* parent) : QWidget(parent)
    {
        // Top margin 44, symbol 26, gap 12, two lines of 20 and bottom margin 44 make 166.
        // paintEvent() repeats the same offsets, so the two must change together.
        setFixedHeight(44 + 26 + 12 + 2 * 20 + 44);
        ViewPaint::followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        WorkspaceSymbol::paint(p, "scribble", QRectF(width() / 2.0 - 15, 44, 30, 26), 26, Palette::tertiary());
        QFont f = ViewPaint::font(12);
        p.setFont(f);
        p.setPen(Palette::secondary());
        const double line = QFontMetricsF(f).height() + 4;
        p.drawText(QRectF(0, 44 + 26 + 12, width(), line), Qt::AlignCenter, QStringLiteral("Mark something on screen"));
        p.drawText(QRectF(0, 44 + 26 + 12 + line, width(), line), Qt::AlignCenter, QStringLiteral("and say what you’d change."));
    }
};

QWidget* noProject(AppModel& model, QWidget* parent)
{
    auto* outer = new QWidget(parent);
    auto* center = new QHBoxLayout(outer);
    center->setContentsMargins(0, 44, 0, 44);
    auto* stack = new QWidget(outer);
    stack->setFixedWidth(340);
    auto* column = new QVBoxLayout(stack);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* label = new QLabel(QStringLiteral("Add a project to start."), stack);
    label->setFont(ViewPaint::font(13, QFont::Medium));
    label->setContentsMargins(10, 0, 10, 0);
    ViewPaint::setTextColor(label, Palette::text());
    column->addWidget(label);
    column->addWidget(new AddProjectList(model, {}, stack));
    center->addStretch(1);
    center->addWidget(stack);
    center->addStretch(1);
    return outer;
}

} // namespace

EditsList::EditsList(AppModel& model, QWidget* parent) : QScrollArea(parent), m_model(&model)
{
    ViewPaint::thinScrollBars(this);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    m_body = new QWidget;
    m_body->setAutoFillBackground(false);
    m_layout = new QVBoxLayout(m_body);
    m_layout->setContentsMargins(0, 0, 0, 12);
    m_layout->setSpacing(8);
    // The stretch stays last and takes the spare height, which keeps a short list at the top;
    // entries are inserted by index before it.
    m_layout->addStretch(1);
    setWidget(m_body);
    m_body->setAutoFillBackground(false); // setWidget turned it on
    connect(&model, &AppModel::stateChanged, this, &EditsList::refresh);
    connect(&Palette::store(), &ThemeStore::themeChanged, this, [this] {
        // The empty state's texts take the new colours.
        delete m_empty;
        m_empty = nullptr;
        // With the kind back at "none", refresh() sees a difference whenever an empty state
        // applies and builds its widget anew.
        m_emptyKind = "none";
        refresh();
    });
    refresh();
}

QWidget* EditsList::entry(const std::string& id) const
{
    auto found = m_entries.find(id);
    return found == m_entries.end() ? nullptr : found->second.widget;
}

QMenu* EditsList::buildMenu(const PetTask& task, QWidget* parent)
{
    if (task.status == "pending" || task.status == "queued" || task.status == "editing")
        return nullptr;
    auto* menu = new QMenu(parent);
    // The action keeps a guarded pointer and its own copy of the id, because the task reference
    // need not last until the click.
    QPointer<AppModel> model = m_model;
    const std::string id = task.id;
    menu->addAction(QStringLiteral("Delete edit"), menu, [model, id] {
        if (model)
            model->deleteEdit(id);
    });
    return menu;
}

void EditsList::refresh()
{
    if (!m_model)
        return;
    const PetState& s = m_model->state();
    const std::vector<PetTask> tasks = s.activeTasksNewestFirst();

    const QString kind = s.projects.empty() ? "noProject" : tasks.empty() ? "noEdits" : "none";
    // Rebuilding only when the kind changes keeps the add list in place through state changes that
    // do not concern it.
    if (kind != m_emptyKind) {
        // A click in the add list may be what changed the state.
        ViewPaint::retire(m_empty, m_layout);
        m_empty = nullptr;
        m_emptyKind = kind;
        if (kind == "noProject")
            m_empty = noProject(*m_model, m_body);
        else if (kind == "noEdits")
            m_empty = new ScribbleHint(m_body);
        if (m_empty)
            m_layout->insertWidget(0, m_empty);
    }

    // Linear in the number of edits: the rows that go leave the layout in one pass first, so
    // the rows that stay are already in order unless an edit moved, and only misplaced rows move.
    std::unordered_map<std::string, bool> shown; // id → pending
    shown.reserve(tasks.size());
    // For an id listed twice emplace keeps the first, the same one the last loop uses, so the flag
    // compared here matches the task shown.
    for (const PetTask& task : tasks)
        shown.emplace(task.id, task.status == "pending");
    // An entry of the other kind (an edit that became pending or stopped being so) goes too.
    std::unordered_set<QWidget*> leaving;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        auto found = shown.find(it->first);
        // A task going from pending to queued finds false here against a stored true: its
        // PendingCard leaves, and the last loop makes a TaskRow for it.
        if (found == shown.end() || found->second != it->second.pending) {
            leaving.insert(it->second.widget);
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
    if (!leaving.empty()) {
        // Counting down keeps the indexes still to visit valid after takeAt(). Deleting the layout
        // item does not delete its widget, which is retired below.
        for (int i = m_layout->count(); i-- > 0;) {
            QLayoutItem* item = m_layout->itemAt(i);
            if (item->widget() && leaving.count(item->widget()))
                delete m_layout->takeAt(i);
        }
        // A row's own menu may be what removed it.
        for (QWidget* gone : leaving)
            ViewPaint::retire(gone);
    }

    std::unordered_map<std::string, Entry> kept;
    kept.reserve(tasks.size());
    // Index 0 belongs to the empty-state widget when there is one.
    int index = m_empty ? 1 : 0;
    for (const PetTask& task : tasks) {
        if (kept.count(task.id))
            continue; // an id the helper listed twice shows once
        const bool pending = task.status == "pending";
        auto found = m_entries.find(task.id);
        QWidget* widget = nullptr;
        if (found != m_entries.end()) {
            widget = found->second.widget;
            // Entries whose flag differs from the task's were erased above, so the task's own
            // status tells the class to cast to.
            if (pending)
                static_cast<PendingCard*>(widget)->setTask(task);
            else
                static_cast<TaskRow*>(widget)->setTask(task, std::nullopt);
            m_entries.erase(found);
            QLayoutItem* at = m_layout->itemAt(index);
            // With rows A, B, C and C now newest, index 0 holds A, so C is taken out and inserted
            // there; A and B then match at 1 and 2 and are not touched.
            if (!at || at->widget() != widget) {
                m_layout->removeWidget(widget);
                m_layout->insertWidget(index, widget);
            }
        } else {
            widget = makeEntry(task, pending);
            m_layout->insertWidget(index, widget);
        }
        ++index;
        kept.emplace(task.id, Entry{widget, pending});
    }
    // The entries that survived the first pass all have a task in the list, so the loop has
    // carried each of them over and no widget is lost here.
    m_entries = std::move(kept);
}

QWidget* EditsList::makeEntry(const PetTask& task, bool pending)
{
    if (pending)
        return new PendingCard(*m_model, task, false, m_body);
    QPointer<AppModel> model = m_model;
    const std::string id = task.id;
    auto* row = new TaskRow(task, std::nullopt, false, [model, id] {
        if (model)
            model->setSelectedTaskID(id);
    }, m_body);
    row->setContextMenuPolicy(Qt::CustomContextMenu);
    // The row is asked for its task at the time of the click, not the one it was made with.
    // popup() returns at once, so the menu has to delete itself on closing; a null menu means
    // nothing opens.
    connect(row, &QWidget::customContextMenuRequested, row, [this, row](const QPoint& at) {
        if (QMenu* menu = buildMenu(row->task(), row)) {
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(row->mapToGlobal(at));
        }
    });
    return row;
}

} // namespace Pemblit
