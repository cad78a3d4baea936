/*
 * Builds the sheet for one edit and keeps it in step with the model. Signals from the model lead
 * to a refresh, which looks the task up by its id, makes a key from the data each part shows and
 * hands both key and builder to a common placing step. That step calls the builder when the key
 * differs from the one stored, so untouched parts keep their widgets. The frame with its five
 * empty slots has to exist before parts are placed, and a theme change discards it and starts
 * over. Which groups are open is remembered in the sheet itself, so it outlives a rebuilt part.
 */
#include "Pemblit/Views/TaskDetail.h"

#include "Pemblit/Core/AppModel.h"
#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Views/AttachmentTile.h"
#include "Pemblit/Views/CircleButton.h"
#include "Pemblit/Views/DisclosureGroup.h"
#include "Pemblit/Views/PromptImages.h"
#include "Pemblit/Views/SectionLabel.h"
#include "Pemblit/Views/Symbol.h"
#include "Pemblit/Views/ViewPaint.h"

#include "PemblitCore/JS/JSValue.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <memory>
#include <tuple>

namespace Pemblit {

namespace {

// The colour is given to the label when it is made and doesn't follow the theme afterwards, which
// is why a theme change rebuilds the sheet.
QLabel* text(const QString& s, const QFont& font, const QColor& color, QWidget* parent, bool selectable = false,
             bool wrap = true)
{
    QLabel* label = ViewPaint::label(s, font, parent, wrap, color);
    if (selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// A box over the window background that scrolls its monospaced text vertically, `height` tall;
// the text wraps at the box's width.
QWidget* textBox(const QString& s, const QFont& font, int height, QWidget* parent, int padding)
{
    auto scroll = new QScrollArea(parent);
    ViewPaint::thinScrollBars(scroll);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFixedHeight(height);
    // The label is kept as wide as the viewport, which makes its text wrap there; with the
    // horizontal bar off, anything wider could not be reached.
    scroll->setWidgetResizable(true);
    QPalette pal = scroll->palette();
    pal.setColor(QPalette::Window, Palette::background());
    pal.setColor(QPalette::Base, Palette::background());
    scroll->setPalette(pal);
    scroll->setAutoFillBackground(true);
    scroll->viewport()->setPalette(pal);
    scroll->viewport()->setAutoFillBackground(true);
    // Made without a parent because the scroll area takes ownership in setWidget below.
    auto label = text(s, font, Palette::text(), nullptr, true, true);
    label->setContentsMargins(padding, padding, padding, padding);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setAutoFillBackground(false);
    scroll->setWidget(label);
    return scroll;
}

// Stacks a heading over the content and takes ownership of that content by reparenting it, so
// callers may pass a widget that has no parent yet.
QWidget* section(const QString& title, QWidget* content, QWidget* parent)
{
    auto box = new QWidget(parent);
    auto column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(new SectionLabel(title, box));
    content->setParent(box);
    column->addWidget(content);
    return box;
}

// The header's close button: the whole 24-point square takes clicks.
class CloseButton : public QAbstractButton {
public:
    explicit CloseButton(QWidget* parent) : QAbstractButton(parent)
    {
        setFixedSize(24, 24);
        setAccessibleName(QStringLiteral("Close edit details"));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        Symbol::paint(p, QStringLiteral("xmark"), QRectF(rect()), 11, Palette::secondary(), true);
    }
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

// What a part of the sheet was built from, to tell whether it must be built again.
template <typename Value>
struct KeyOf : TaskDetail::PartKey {
    explicit KeyOf(Value v) : value(std::move(v)) {}
    bool equals(const PartKey& other) const override
    {
        // Keys made of other value types give a null pointer here and count as different instead
        // of being compared. Every type put into a key needs an == of its own.
        auto same = dynamic_cast<const KeyOf*>(&other);
        return same && same->value == value;
    }
    Value value;
};

// Takes its arguments by value and stores them in a tuple, so a key is a snapshot that can still
// be compared after the model has replaced its data.
template <typename... Values>
std::shared_ptr<const TaskDetail::PartKey> key(Values... values)
{
    return std::make_shared<KeyOf<std::tuple<Values...>>>(std::tuple<Values...>(std::move(values)...));
}

QWidget* labelRow(const QString& title, const QString& detail, QWidget* parent)
{
    auto row = new QWidget(parent);
    auto h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    h->addWidget(text(title, ViewPaint::font(12), Palette::text(), row, false, false));
    if (!detail.isEmpty()) {
        auto d = text(detail, ViewPaint::font(12), Palette::secondary(), row, false, false);
        // With its width hint ignored, a long detail can't force the row wider; it gets whatever
        // space the title leaves. Without a detail, the stretch below keeps the title at the left.
        d->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        h->addWidget(d, 1);
    } else {
        h->addStretch(1);
    }
    return row;
}

} // namespace

TaskDetail::TaskDetail(AppModel& model, std::string taskID, std::function<void()> dismiss, bool promptExpanded,
                       bool changesExpanded, QWidget* parent)
    : DismissibleModal(sheetWidth, dismiss, nullptr, parent), m_model(&model), m_dismiss(dismiss),
      m_taskID(std::move(taskID)),
      m_promptExpanded(promptExpanded), m_changesExpanded(changesExpanded)
{
    auto escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] {
        // Put off to the next turn of the event loop, so the callback may delete the sheet without
        // doing so inside the shortcut's own signal. The timer is bound to the sheet and is
        // dropped if that goes first.
        QTimer::singleShot(0, this, [this] {
            if (m_dismiss)
                m_dismiss();
        });
    });
    connect(&model, &AppModel::stateChanged, this, [this] {
        // A prompt saved after opening is fetched when the task's flag changes.
        const PetTask* t = task();
        std::optional<bool> now = t ? t->hasPrompt : std::nullopt;
        // The outer optional tells whether a flag was recorded at all, the inner one is the task's
        // own flag, which may be unset. A step from unset to true therefore counts as a change and
        // asks again, while repeated signals with the same flag send nothing.
        if (m_seenHasPrompt && *m_seenHasPrompt != now)
            requestDetails();
        m_seenHasPrompt = now;
        refresh();
    });
    connect(&model, &AppModel::editDetailsChanged, this, &TaskDetail::refresh);
    connect(&Palette::store(), &ThemeStore::themeChanged, this, [this] {
        // Each label carries its colours: the sheet is built again in the new theme.
        m_parts = {};
        setContent(buildFrame());
        refresh();
    });
    const PetTask* t = task();
    // Recorded before the first request, so that the next state signal doesn't ask for the same
    // details again unless the flag has moved.
    m_seenHasPrompt = t ? t->hasPrompt : std::nullopt;
    requestDetails();
    refresh();
}

void TaskDetail::requestDetails()
{
    if (!m_model)
        return;
    m_model->send(pemblit::JSObject{{"type", "taskDetails"}, {"id", m_taskID}});
}

// Looked up afresh on each call and null when the model is gone or no longer holds the task. The
// pointer leads into the model's state, so use it at once and don't store it.
const PetTask* TaskDetail::task() const { return m_model ? m_model->state().findTask(m_taskID) : nullptr; }

const EditDetails* TaskDetail::evidence() const
{
    // The model holds one set of details at a time, possibly for another edit; the id check keeps
    // that edit's prompt and images out of this sheet.
    if (!m_model || !m_model->editDetails() || m_model->editDetails()->id != m_taskID)
        return nullptr;
    return &*m_model->editDetails();
}

std::string TaskDetail::headerTitle() const
{
    const PetTask* t = task();
    return t ? t->displayTitle() : "Edit";
}

// True for a task that has started, is not in the "editing" status and has no saved prompt; an
// unset flag counts as not saved. A task that never started gives false, so no note appears for
// it.
bool TaskDetail::promptNotSaved() const
{
    const PetTask* t = task();
    return t && t->startedAt && !t->hasPrompt.value_or(false) && t->status != "editing";
}

std::string TaskDetail::durationText(double ms, const QLocale& locale)
{
    // The unit is chosen before rounding: 640.6 becomes "641 ms", while 2400 is divided by 1000
    // and shown with one decimal as "2.4 s".
    if (ms < 1000)
        return std::to_string(int64_t(std::round(ms))) + " ms";
    return locale.toString(ms / 1000, 'f', 1).toStdString() + " s";
}

// Turns the recorded time stamps into labelled durations, in the fixed order of the table below.
// Without latency data the list is empty.
std::vector<TaskDetail::TimingRow> TaskDetail::timingRows(const PetTask& task, const QLocale& locale)
{
    std::vector<TimingRow> rows;
    if (!task.latency)
        return rows;
    const auto& l = *task.latency;
    auto at = [&](const char* name) -> std::optional<double> {
        auto found = l.find(name);
        return found == l.end() ? std::nullopt : std::optional<double>(found->second);
    };
    const std::string agent = task.agent && task.agent->agent == "claude" ? "Claude Code" : "Codex";
    // The spans may overlap and don't add up: "Input", "First change" and "Total" all start from
    // the same stamp. "Total" takes its end from the task itself and the other ends come from the
    // latency map.
    const std::vector<std::tuple<std::string, std::optional<double>, std::optional<double>>> candidates = {
        {"Input", at("inputEndedAt"), at("requestReadyAt")},
        {"Review", at("queuedAt"), at("approvedAt")},
        {"Interpretation", at("interpretationStartedAt"), at("interpretationEndedAt")},
        {agent, at("turnRequestedAt"), at("turnEndedAt")},
        {"First change", at("inputEndedAt"), at("firstChangeAt")},
        {"Total", at("inputEndedAt"), task.finishedAt},
    };
    for (const auto& [label, start, end] : candidates)
        if (start && end && *end >= *start)
            rows.push_back({label, durationText(*end - *start, locale)});
    return rows;
}

void TaskDetail::refresh()
{
    if (!m_model)
        return;
    // The frame is made on the first call, and the title label used next is created with it.
    if (!content())
        setContent(buildFrame());
    m_title->setText(QString::fromStdString(headerTitle()));
    const PetTask* t = task();
    const EditDetails* ev = evidence();
    // Each part is rebuilt only when what it shows changed, so the rest keeps its scroll place
    // and selection; a state that leaves this edit alone changes nothing.
    if (!t) {
        // A null key empties the slot, and place returns before it would call the builder, so an
        // empty one is fine here.
        for (Part& part : m_parts)
            place(part, nullptr, {});
        return;
    }
    const bool spoken = t->sourceKind && (*t->sourceKind == "transcript" || *t->sourceKind == "pushToTalk");
    // The builders capture pointers into the model, which is sound because place calls them before
    // it returns and doesn't keep them. The key must cover all the data a builder shows, or a
    // change to it would leave old widgets standing.
    place(m_parts[0], key(spoken, t->source), [this, t, spoken] { return sourcePart(*t, spoken); });

    // An empty list is treated like details that haven't arrived, so their arrival without
    // attachments doesn't rebuild the part.
    const std::optional<std::vector<EditAttachment>> attachments =
        ev && !ev->attachments.empty() ? std::optional(ev->attachments) : std::nullopt;
    place(m_parts[1], key(attachments, t->references), [this, t, ev] { return attachmentsPart(*t, ev); });

    const bool hasPromptText = ev && ev->prompt;
    // Any one of these is enough to show the group. If the flag says a prompt exists but its text
    // hasn't come yet, the group appears with an empty body; the text then changes the key and the
    // part is rebuilt.
    const bool promptShown = hasPromptText || t->hasPrompt.value_or(false) || promptNotSaved() || t->agent;
    const std::string agent = t->agent ? m_model->state().label(*t->agent) : std::string();
    place(m_parts[2],
          promptShown ? key(ev ? ev->prompt : std::nullopt, ev ? ev->images : std::nullopt, promptNotSaved(), agent)
                      : nullptr,
          [this, t, ev] { return promptPart(*t, ev); });

    place(m_parts[3], key(t->statusTitle(), int(t->statusTint()), t->result, t->fileChanges()),
          [this, t] { return resultPart(*t); });

    // The key holds the formatted rows, not the stamps, so a shift too small to alter the
    // displayed text keeps the widgets.
    place(m_parts[4], t->latency ? key(timingRows(*t)) : nullptr, [this, t] { return timingPart(*t); });
}

void TaskDetail::place(Part& part, std::shared_ptr<const PartKey> shown, const std::function<QWidget*()>& make)
{
    // Two missing keys also count as the same, so a part that stays empty costs nothing.
    const bool same = part.key && shown ? part.key->equals(*shown) : !part.key && !shown;
    if (same)
        return;
    // Stored before any widget leaves or enters the slot: both moves send the slot a child event,
    // and eventFilter reads this key to decide whether the slot shows.
    part.key = std::move(shown);
    if (part.widget) {
        // Out of the sheet at once; deleted later, as its own control may be what changed the model.
        part.widget->hide();
        part.widget->setParent(nullptr);
        part.widget->deleteLater();
        part.widget = nullptr;
    }
    if (!part.key)
        return;
    part.widget = make();
    part.slot->layout()->addWidget(part.widget);
}

QWidget* TaskDetail::buildFrame()
{
    auto content = new QWidget;
    auto column = new QVBoxLayout(content);
    column->setContentsMargins(25, 25, 25, 25);
    column->setSpacing(15);

    auto header = new QHBoxLayout;
    m_title = text(QString::fromStdString(headerTitle()), ViewPaint::font(20, QFont::DemiBold), Palette::text(),
                   content, false, true);
    QFont tf = m_title->font();
    tf.setLetterSpacing(QFont::AbsoluteSpacing, -0.4);
    m_title->setFont(tf);
    header->addWidget(m_title, 1);
    auto close = new CloseButton(content);
    connect(close, &QAbstractButton::clicked, this, [this] {
        // Later: the owner may delete the sheet in reply, and with it this button.
        QTimer::singleShot(0, this, [this] {
            if (m_dismiss)
                m_dismiss();
        });
    });
    header->addWidget(close, 0, Qt::AlignVCenter);
    column->addLayout(header);
    // Slots are added in array order, which fixes the order on screen; refresh addresses the parts
    // by the same indexes, so both must change together.
    for (Part& part : m_parts) {
        part.slot = new QWidget(content);
        auto v = new QVBoxLayout(part.slot);
        v->setContentsMargins(0, 0, 0, 0);
        column->addWidget(part.slot);
        // Starts hidden because no part has a key yet; the first widget placed in the slot brings
        // it into view.
        part.slot->hide();
    }
    column->addStretch(1);
    // A slot shows only while it holds its part, so the column's spacing stays between parts.
    for (Part& part : m_parts)
        part.slot->installEventFilter(this);
    return content;
}

// Runs when place moves a widget into or out of a slot. On a replacement the new key is already
// set, so the slot stays visible between the two widgets; on removal the key is null and the slot
// hides.
bool TaskDetail::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved)
        for (Part& part : m_parts)
            if (watched == part.slot)
                part.slot->setVisible(part.key != nullptr);
    return DismissibleModal::eventFilter(watched, event);
}

QWidget* TaskDetail::sourcePart(const PetTask& t, bool spoken)
{
    const QFont body = ViewPaint::font(12);
    const char* title = spoken ? "Original transcript" : "Original request";
    if (t.source && !t.source->empty())
        return section(title, text(QString::fromStdString(*t.source), body, Palette::text(), nullptr, true), nullptr);
    return section(title, text(QStringLiteral("Unavailable"), body, Palette::secondary(), nullptr), nullptr);
}

// Picks the best information at hand: tiles when the details list attachments, otherwise the
// task's own count (2 gives "2 captured"), and "None" when that is missing or below one.
QWidget* TaskDetail::attachmentsPart(const PetTask& t, const EditDetails* ev)
{
    const QFont body = ViewPaint::font(12);
    if (ev && !ev->attachments.empty()) {
        auto strip = new QScrollArea;
        ViewPaint::thinScrollBars(strip);
        strip->setFrameShape(QFrame::NoFrame);
        strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        ViewPaint::clearScrollBackground(strip);
        auto row = new QWidget;
        auto h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        for (const EditAttachment& a : ev->attachments) {
            auto tile = new AttachmentTile(a, QString::fromStdString(a.caption(ev->attachments)), row);
            connect(tile, &AttachmentTile::refused, this, [this](const QString& m) {
                if (m_model)
                    m_model->setLocalError(m.toStdString());
            });
            h->addWidget(tile, 0, Qt::AlignTop);
        }
        h->addStretch(1);
        strip->setWidget(row);
        // QScrollArea::setWidget turns background filling on for its widget, so this has to follow
        // it for the row to stay see-through.
        row->setAutoFillBackground(false);
        strip->setWidgetResizable(true);
        // The vertical bar is off, so the strip is made as tall as its row plus 4; a row wider
        // than the sheet scrolls sideways.
        strip->setFixedHeight(row->sizeHint().height() + 4);
        return section("Attachments", strip, nullptr);
    }
    if (t.references && *t.references >= 1)
        return section("Attachments",
                       text(QStringLiteral("%1 captured").arg(*t.references), body, Palette::secondary(), nullptr),
                       nullptr);
    return section("Attachments", text(QStringLiteral("None"), body, Palette::secondary(), nullptr), nullptr);
}

// Fills the group with the prompt text and any images sent, or with a note when the prompt wasn't
// saved. If neither applies the body stays empty and just the heading with the agent's label
// shows.
QWidget* TaskDetail::promptPart(const PetTask& t, const EditDetails* ev)
{
    const QString agent = t.agent ? QString::fromStdString(m_model->state().label(*t.agent)) : QString();
    QWidget* inner = new QWidget;
    auto v = new QVBoxLayout(inner);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    if (ev && ev->prompt) {
        v->addWidget(textBox(QString::fromStdString(*ev->prompt), ViewPaint::mono(10), 150, inner, 8));
        if (ev->images && !ev->images->empty()) {
            auto images = new PromptImages(*ev->images, inner);
            connect(images, &PromptImages::refused, this, [this](const QString& m) {
                if (m_model)
                    m_model->setLocalError(m.toStdString());
            });
            v->addWidget(images);
        }
    } else if (promptNotSaved()) {
        v->addWidget(text(QStringLiteral("Full prompt wasn\u2019t saved for this edit."), ViewPaint::font(12),
                          Palette::secondary(), inner));
    }
    auto group = new DisclosureGroup(labelRow(QStringLiteral("Full prompt"), agent, nullptr), inner, m_promptExpanded);
    // Remembered in the sheet because a rebuild creates a new group, which is opened or closed
    // from this value.
    connect(group, &DisclosureGroup::expandedChanged, this, [this](bool on) { m_promptExpanded = on; });
    return group;
}

QWidget* TaskDetail::resultPart(const PetTask& t)
{
    const QFont body = ViewPaint::font(12);
    auto box = new QWidget;
    auto v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    v->addWidget(text(QString::fromStdString(t.statusTitle()), ViewPaint::font(12, QFont::DemiBold),
                      ViewPaint::tint(t.statusTint()), box));
    if (t.result && !t.result->empty())
        v->addWidget(text(QString::fromStdString(*t.result), body, Palette::text(), box, true));
    const std::vector<FileChange> changes = t.fileChanges();
    if (!changes.empty()) {
        // Changes without a path are left out of the count: two named and one unnamed give "2
        // files". With none named the count is blank, and labelRow then leaves the detail out.
        const auto named = std::count_if(changes.begin(), changes.end(), [](const FileChange& c) { return !c.path.empty(); });
        const QString count = named == 0 ? QString() : named == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(named);
        const bool anyDiff = std::any_of(changes.begin(), changes.end(), [](const FileChange& c) { return !c.diff.empty(); });
        QWidget* inner;
        // One diff among the changes is enough for the scrolling list, where each entry shows its
        // path, its diff or both. Otherwise the paths alone are listed in a single label.
        if (anyDiff) {
            auto scroll = new QScrollArea;
            ViewPaint::thinScrollBars(scroll);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setFixedHeight(160);
            QPalette pal = scroll->palette();
            pal.setColor(QPalette::Window, Palette::background());
            pal.setColor(QPalette::Base, Palette::background());
            scroll->viewport()->setPalette(pal);
            scroll->viewport()->setAutoFillBackground(true);
            auto list = new QWidget;
            list->setAutoFillBackground(false);
            auto lv = new QVBoxLayout(list);
            lv->setContentsMargins(10, 10, 10, 10);
            lv->setSpacing(12);
            for (const FileChange& c : changes) {
                auto entry = new QVBoxLayout;
                entry->setSpacing(2);
                if (!c.path.empty())
                    entry->addWidget(text(QString::fromStdString(c.path), ViewPaint::mono(11, QFont::DemiBold),
                                          Palette::text(), list, true, false));
                if (!c.diff.empty())
                    entry->addWidget(text(QString::fromStdString(c.diff), ViewPaint::mono(10), Palette::text(),
                                          list, true, false));
                lv->addLayout(entry);
            }
            lv->addStretch(1);
            scroll->setWidget(list);
            scroll->setWidgetResizable(true);
            inner = scroll;
        } else {
            QStringList paths;
            for (const FileChange& c : changes)
                paths << QString::fromStdString(c.path);
            inner = text(paths.join('\n'), ViewPaint::mono(11), Palette::text(), nullptr, true, false);
        }
        auto group = new DisclosureGroup(labelRow(QStringLiteral("View changes"), count, nullptr), inner,
                                         m_changesExpanded, box);
        connect(group, &DisclosureGroup::expandedChanged, this, [this](bool on) { m_changesExpanded = on; });
        v->addWidget(group);
    }
    return section("Result", box, nullptr);
}

QWidget* TaskDetail::timingPart(const PetTask& t)
{
    auto grid = new QWidget;
    auto g = new QGridLayout(grid);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(12);
    g->setVerticalSpacing(4);
    int r = 0;
    const QFont body = ViewPaint::font(12);
    QFont digits = ViewPaint::font(12);
    digits.setStyleHint(QFont::Monospace);
    for (const TimingRow& row : timingRows(t)) {
        g->addWidget(text(QString::fromStdString(row.label), body, Palette::secondary(), grid, false, false), r, 0);
        g->addWidget(text(QString::fromStdString(row.duration), digits, Palette::secondary(), grid, false, false), r, 1);
        ++r;
    }
    // The empty third column takes the spare width, which keeps each duration next to its label.
    g->setColumnStretch(2, 1);
    auto group = new DisclosureGroup(labelRow(QStringLiteral("Timing"), QString(), nullptr), grid, m_timingExpanded);
    connect(group, &DisclosureGroup::expandedChanged, this, [this](bool on) { m_timingExpanded = on; });
    return group;
}

} // namespace Pemblit
