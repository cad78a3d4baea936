/*
 * Builds the picker's widgets from the model's state and replaces them when that state, the search
 * text or the theme changes. Search and state changes pass through refresh, which compares a text
 * key of the shown data and calls rebuild only on a difference; a theme change calls rebuild
 * directly, as colours are not in the key. The search row and the scroll area are made once and
 * survive, while the list and the settings below it are made anew each time. A click derives a
 * full choice through ModelChoices and hands it to the model; the picker itself is updated by the
 * state change that follows, not by the click.
 */
#include "Pemblit/Workspace/ModelPicker.h"

#include "Pemblit/Core/AppModel.h"
#include "Pemblit/Theme/AgentLogo.h"
#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Views/ViewPaint.h"
#include "Pemblit/Workspace/Hairline.h"
#include "Pemblit/Workspace/ModelChoices.h"
#include "Pemblit/Workspace/PaintedButton.h"
#include "Pemblit/Workspace/WorkspaceSymbol.h"

#include "PemblitCore/JS/JSON.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace Pemblit {

namespace {

// The buttons of a part of the picker, none while it is not built.
std::vector<PaintedButton*> buttonsIn(const QWidget* part)
{
    if (!part)
        return {};
    const QList<PaintedButton*> found = part->findChildren<PaintedButton*>();
    return {found.begin(), found.end()};
}

// Makes a small option button whose look is fixed when it is built: the painter uses the captured
// `selected`, not isChecked(), so a new selection shows after a rebuild. A pill with an icon also
// gets an outline; one without has just the fill when selected.
PaintedButton* pill(const QString& title, const QString& icon, bool selected, QWidget* parent)
{
    const QFont font = ViewPaint::font(11, selected ? QFont::DemiBold : QFont::Normal);
    const double iconWidth = icon.isEmpty() ? 0 : 10 + 4;
    // 16 is the padding of 8 on both sides, and an icon adds 10 plus a gap of 4. A title 30 wide
    // needs 46, or 60 with an icon. The font must be the one the painter uses, since the selected
    // weight is wider.
    const int width = int(std::ceil(QFontMetricsF(font).horizontalAdvance(title) + iconWidth + 16));
    auto* b = new PaintedButton([=](QPainter& p, const QRectF& r, bool) {
        const QPainterPath shape = ViewPaint::continuous(r, 6);
        if (selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(ViewPaint::alpha(Palette::text(), 0.14));
            p.drawPath(shape);
        }
        if (!icon.isEmpty())
            ViewPaint::strokeInside(p, r, 6, ViewPaint::hairline());
        QRectF content = r.adjusted(8, 0, -8, 0);
        if (!icon.isEmpty()) {
            WorkspaceSymbol::paint(p, icon, QRectF(content.left(), r.center().y() - 5, 10, 10), 10, Palette::text());
            content.setLeft(content.left() + iconWidth);
        }
        p.setFont(font);
        p.setPen(Palette::text());
        p.drawText(content, Qt::AlignLeft | Qt::AlignVCenter, title);
    }, QSize(width, int(std::ceil(QFontMetricsF(font).height() + 8))), parent);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    b->setCheckable(true);
    b->setChecked(selected);
    b->setAccessibleName(title);
    b->setProperty("pill", true);
    return b;
}

QString json(const pemblit::JSValue& value)
{
    const std::optional<pemblit::JSString> text = pemblit::JSON::stringify(value);
    return text ? QString::fromStdString(text->utf8()) : QString();
}

// Everything the picker shows, so that it rebuilds only when that changes.
QString shownKey(const PetState& s, const AgentChoice& choice, const QString& search)
{
    // The key holds the models of both agents and not just the matching ones, so a change to a row
    // hidden by the search also causes a rebuild. Newly shown data has to be added here, or the
    // picker keeps the old view when it changes.
    QString key = search + '\n' + json(choice.toJSON()) + (s.claudeReady ? "r" : "n");
    for (const ModelOption& m : s.models)
        key += json(m.toJSON());
    return key;
}

} // namespace

ModelPicker::ModelPicker(AppModel& model, Project project, QWidget* parent)
    : QWidget(parent), m_model(&model), m_project(std::move(project)), m_layout(new QVBoxLayout(this))
{
    setFixedWidth(pickerWidth);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    auto* searchRow = new QWidget(this);
    auto* searchLayout = new QHBoxLayout(searchRow);
    searchLayout->setContentsMargins(12, 12, 12, 12);
    searchLayout->setSpacing(7);
    // The colour is passed as a function and read at each paint, so this icon needs no part in
    // rebuild.
    auto* glass = PaintedButton::decoration(PaintedButton::symbol("magnifyingglass", 12, Palette::secondary),
                                            QSize(14, 14), searchRow);
    searchLayout->addWidget(glass);
    m_search = new QLineEdit(searchRow);
    m_search->setFrame(false);
    m_search->setPlaceholderText(QStringLiteral("Search models"));
    m_search->setFont(ViewPaint::font(13));
    searchLayout->addWidget(m_search, 1);
    m_layout->addWidget(searchRow);
    m_layout->addWidget(new Hairline(this));

    m_scroll = new QScrollArea(this);
    ViewPaint::thinScrollBars(m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_layout->addWidget(m_scroll);

    connect(m_search, &QLineEdit::textChanged, this, &ModelPicker::refresh);
    connect(&model, &AppModel::stateChanged, this, &ModelPicker::refresh);
    // This goes past refresh on purpose: after a theme change the key is still the same, and
    // refresh would return early and leave the old colours in the search field's palette and the
    // labels.
    connect(&Palette::store(), &ThemeStore::themeChanged, this, &ModelPicker::rebuild);
    // The first build also stores the first key that refresh compares with.
    rebuild();
}

// rebuild points m_list at the new list, so rows of a replaced list that is still waiting to be
// deleted are not returned.
std::vector<PaintedButton*> ModelPicker::modelRows() const { return buttonsIn(m_list); }

std::vector<PaintedButton*> ModelPicker::pills() const { return buttonsIn(m_settings); }

void ModelPicker::refresh()
{
    if (!m_model)
        return;
    // Rebuild only when what is shown changes, so typing keeps the list's scroll position.
    const PetState& s = m_model->state();
    const Project* project = s.findProject(m_project.id);
    // The newest copy of the project is used for the comparison but not stored; rebuild stores it.
    const AgentChoice choice = s.choice(project ? *project : m_project);
    if (shownKey(s, choice, m_search->text()) == m_shownKey)
        return;
    rebuild();
}

void ModelPicker::rebuild()
{
    if (!m_model)
        return;
    const PetState& s = m_model->state();
    if (const Project* current = s.findProject(m_project.id))
        m_project = *current;
    const AgentChoice choice = s.choice(m_project);
    const QString search = m_search->text();
    // The key is taken from the same state, choice and search text that the widgets below are
    // built from, so the next refresh compares with what is really shown.
    m_shownKey = shownKey(s, choice, search);
    m_texts.clear();

    QPalette pal = m_search->palette();
    pal.setColor(QPalette::Text, Palette::text());
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::PlaceholderText, Palette::tertiary());
    m_search->setPalette(pal);

    QPointer<AppModel> model = m_model;
    const Project project = m_project;
    // The click handlers hold copies of the choice and the project from this build. A changed
    // choice changes the key and so brings new buttons with fresh copies. The QPointer turns a
    // click after the model's end into nothing.
    auto send = [model, project](const AgentChoice& next) {
        if (model)
            model->setAgent(next, project);
    };

    auto* list = new QWidget;
    list->setAutoFillBackground(false);
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(6, 6, 6, 6);
    listLayout->setSpacing(2);
    const std::pair<std::string, QString> groups[] = {
        {"codex", "Codex"}, {"claude", "Claude Code"}};
    for (const auto& [agent, title] : groups) {
        QLabel* heading =
            ViewPaint::label(title.toUpper(), ViewPaint::font(9, QFont::DemiBold), list, false, Palette::secondary());
        QFont f = heading->font();
        f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
        heading->setFont(f);
        heading->setContentsMargins(10, 8, 10, 4);
        listLayout->addWidget(heading);
        m_texts << heading->text();
        // While a search is active this is false, so a group without matches shows its heading
        // alone.
        if (ModelChoices::showsEmptyText(s, agent, search)) {
            const QString empty = agent == "codex" ? QStringLiteral("Connect Codex to see its models.")
                                                   : QStringLiteral("Claude Code isn’t signed in. Run claude in Terminal and use /login.");
            QLabel* label = ViewPaint::label(empty, ViewPaint::font(11), list, false, Palette::secondary());
            label->setWordWrap(true);
            label->setContentsMargins(10, 0, 10, 6);
            listLayout->addWidget(label);
            m_texts << empty;
        }
        for (const ModelOption& option : ModelChoices::visible(s, agent, search)) {
            const bool selected = ModelChoices::rowSelected(choice, option);
            const QFont nameFont = ViewPaint::font(13);
            const QFont descFont = ViewPaint::font(11);
            const double nameH = QFontMetricsF(nameFont).height();
            const double descH = QFontMetricsF(descFont).height();
            // The closure copies what it needs, option included, because the loop's references do
            // not outlive this build and painting happens later.
            auto* row = new PaintedButton([=](QPainter& p, const QRectF& r, bool) {
                if (selected) {
                    ViewPaint::fillContinuous(p, r, 8, ViewPaint::alpha(Palette::text(), 0.08));
                }
                const QRectF inner = r.adjusted(10, 7, -10, -7);
                AgentLogo::paint(p, QString::fromStdString(option.agent), QRectF(inner.left(), inner.top() + 2, 13, 13), 13,
                                 Palette::text());
                double right = inner.right();
                if (selected) {
                    WorkspaceSymbol::paint(p, "checkmark", QRectF(right - 12, inner.top() + 2, 12, 12), 11, Palette::text(),
                                           true);
                    // The name and description give up the tick's 12 and a gap of 8. In a row 388
                    // wide the text runs from 32 to 378, or to 358 when selected, and longer text
                    // is elided.
                    right -= 12 + 8;
                }
                const double left = inner.left() + 13 + 9;
                p.setFont(nameFont);
                p.setPen(Palette::text());
                ViewPaint::elided(p, QRectF(left, inner.top(), right - left, nameH), QString::fromStdString(option.name),
                                  Qt::AlignLeft | Qt::AlignVCenter);
                p.setFont(descFont);
                p.setPen(Palette::secondary());
                ViewPaint::elided(p, QRectF(left, inner.top() + nameH + 3, right - left, descH),
                                  QString::fromStdString(option.description), Qt::AlignLeft | Qt::AlignVCenter);
            }, QSize(pickerWidth - 12, int(std::ceil(nameH + 3 + descH + 14))), list);
            row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            row->setCheckable(true);
            row->setChecked(selected);
            row->setAccessibleName(QString::fromStdString(option.name));
            row->setObjectName(QString::fromStdString(option.id));
            // The row is the connection's context object, so the connection ends with it.
            connect(row, &QAbstractButton::clicked, row, [send, choice, option] {
                send(ModelChoices::pickModel(choice, option));
            });
            listLayout->addWidget(row);
        }
    }
    listLayout->addStretch(1);
    // The clicked row may still be on the stack: the old list goes on a later turn.
    ViewPaint::retire(m_scroll->takeWidget());
    // takeWidget released the old list from the scroll area. Without that, setWidget would delete
    // it at once, possibly during its own row's click.
    m_scroll->setWidget(list);
    // setWidget turns the automatic background fill on, so it has to be turned off again after the
    // call.
    list->setAutoFillBackground(false);
    m_list = list;
    // The area is as high as its content up to 320 and scrolls beyond that: a list of 250 gives
    // 250, one of 700 gives 320.
    m_scroll->setFixedHeight(std::min(320, list->sizeHint().height()));

    for (QWidget* old : {m_settingsDivider, m_settings})
        ViewPaint::retire(old, m_layout);
    // The loop worked on copies of the pointers. The members must be cleared here, since they stay
    // null when the choice matches no model, and pills() then returns an empty result.
    m_settingsDivider = nullptr;
    m_settings = nullptr;
    if (const std::optional<ModelOption> option = s.option(choice)) {
        m_settingsDivider = new Hairline(this);
        m_layout->addWidget(m_settingsDivider);
        m_settings = new QWidget(this);
        auto* column = new QVBoxLayout(m_settings);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(10);
        // The stretch comes before the buttons that the caller appends to the returned row, which
        // pushes them to the right edge.
        auto addRow = [&](const QString& title) {
            auto* row = new QHBoxLayout;
            row->setSpacing(4);
            row->addWidget(ViewPaint::label(title, ViewPaint::font(12), m_settings, false, Palette::secondary()));
            row->addSpacing(8);
            row->addStretch(1);
            column->addLayout(row);
            return row;
        };
        QHBoxLayout* effortRow = addRow(QStringLiteral("Effort"));
        // Without an effort in the choice the model's default pill is marked, although the choice
        // itself stays without one until a pill is clicked. An effort that the model doesn't offer
        // marks no pill.
        const std::optional<std::string> chosenEffort = ModelChoices::selectedEffort(choice, *option);
        for (const std::string& effort : option->efforts) {
            PaintedButton* b = pill(QString::fromStdString(ModelOption::effortLabel(effort)), {},
                                    chosenEffort && *chosenEffort == effort, m_settings);
            connect(b, &QAbstractButton::clicked, b, [send, choice, effort] { send(ModelChoices::pickEffort(choice, effort)); });
            effortRow->addWidget(b);
        }
        // The option's `fast` is a text whose presence means that the model has a fast mode; it
        // becomes the tooltip. The choice's `fast` is the flag that marks the pill.
        if (option->fast) {
            QHBoxLayout* speedRow = addRow(QStringLiteral("Speed"));
            PaintedButton* b = pill(QStringLiteral("Fast"), QStringLiteral("bolt"), choice.fast.value_or(false), m_settings);
            b->setToolTip(ViewPaint::plainToolTip(QString::fromStdString(*option->fast)));
            connect(b, &QAbstractButton::clicked, b, [send, choice] { send(ModelChoices::toggleFast(choice)); });
            speedRow->addWidget(b);
        }
        m_layout->addWidget(m_settings);
    }
    adjustSize();
    // The popup has to follow the picker's new height. In the constructor a picker without a
    // parent is its own window, which is already adjusted, and an ordinary window around the
    // picker keeps its size.
    if (QWidget* popup = window(); popup != this && popup->windowFlags().testFlag(Qt::Popup))
        popup->adjustSize();
}

} // namespace Pemblit
