#include "Pemblit/Views/PetOverlay.h"

#include "Pemblit/Core/AppModel.h"
#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Views/CanceledToast.h"
#include "Pemblit/Views/PendingCard.h"
#include "Pemblit/Views/PetPill.h"
#include "Pemblit/Views/TaskRow.h"
#include "Pemblit/Views/ViewPaint.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>

namespace Pemblit {

PetOverlay::PetOverlay(AppModel& model, bool showsGlow, QWidget* parent)
    : QWidget(parent), m_model(&model), m_showsGlow(showsGlow)
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_scroll = new QScrollArea(this);
    ViewPaint::thinScrollBars(m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    ViewPaint::clearScrollBackground(m_scroll);
    m_list = new QWidget;
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(int(gap));
    m_scroll->setWidget(m_list);
    // The cards' shadows are the overlay's: they move with the list.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    m_list->setAutoFillBackground(false);
    m_toast = new CanceledToast(model, this);
    m_pill = new PetPill(model, showsGlow, this);
    // Not the microphone level: a level change, many a second, neither lays out nor repaints the
    // panel; the glow reads the level on each of its own frames.
    model.onChangeButLevel(this, &PetOverlay::refresh);
    ViewPaint::followTheme(this);
    refresh();
}

PetOverlay::~PetOverlay()
{
    // A card under the pointer resumes its task as it goes, which republishes the model: the
    // half-destroyed panel must not hear of it.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_entries.clear();
}

AppModel& PetOverlay::model() const { return *m_model; }

QSize PetOverlay::sizeHint() const
{
    const QMargins m = contentsMargins();
    return contentSize() + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize PetOverlay::contentSize() const
{
    if (!m_model)
        return {narrowWidth, pillHeight};
    return panelSize(*m_model, m_pill ? m_pill->transcriptLines() : 0);
}

void PetOverlay::rebuildCards(const std::vector<PetTask>& tasks)
{
    std::map<std::string, QWidget*> old;
    for (size_t i = 0; i < m_entries.size(); ++i)
        old[m_shownIds[i]] = m_entries[i];
    std::vector<QWidget*> entries;
    std::vector<std::string> ids;
    for (const PetTask& task : tasks) {
        QWidget* entry = nullptr;
        const bool pending = task.status == "pending";
        auto found = old.find(task.id);
        if (found != old.end()) {
            if (auto card = qobject_cast<PendingCard*>(found->second); card && pending) {
                card->setTask(task);
                entry = card;
            } else if (auto row = qobject_cast<TaskRow*>(found->second); row && !pending) {
                row->setTask(task, m_model->petTitle(task));
                entry = row;
            }
            if (entry)
                old.erase(found);
        }
        if (!entry) {
            if (pending) {
                entry = new PendingCard(*m_model, task, true, m_list);
            } else {
                QPointer<AppModel> model = m_model;
                const std::string id = task.id;
                entry = new TaskRow(task, m_model->petTitle(task), true,
                                    [model, id] {
                                        if (!model)
                                            return;
                                        model->setSelectedTaskID(id);
                                        if (model->showWindow)
                                            model->showWindow();
                                    },
                                    m_list);
            }
        }
        entry->setFixedHeight(int(card(task).height));
        double opacity = 1;
        auto phase = m_model->leavingEdits().find(task.id);
        if (!pending && phase != m_model->leavingEdits().end() && phase->second == CardExit::Phase::fading)
            opacity = frozenFade.value_or(0);
        auto effect = qobject_cast<QGraphicsOpacityEffect*>(entry->graphicsEffect());
        if (opacity < 1) {
            if (!effect) {
                effect = new QGraphicsOpacityEffect(entry);
                entry->setGraphicsEffect(effect);
            }
            effect->setOpacity(opacity);
        } else if (effect) {
            entry->setGraphicsEffect(nullptr);
        }
        entries.push_back(entry);
        ids.push_back(task.id);
    }
    // Cards that left: removed later, since one may be the sender of the click being handled.
    for (auto& [id, widget] : old)
        ViewPaint::retire(widget);
    // The same cards in the same order keep their layout as it is.
    if (entries != m_entries) {
        while (m_listLayout->count())
            delete m_listLayout->takeAt(0); // the layout item only; the widget stays
        for (QWidget* e : entries) {
            m_listLayout->addWidget(e);
            e->show();
        }
    }
    m_entries = std::move(entries);
    m_shownIds = std::move(ids);
}

void PetOverlay::refresh()
{
    if (!m_model)
        return;
    const std::vector<PetTask> tasks = stack(*m_model);
    const bool anchoredBottom = m_model->reviewEdits();
    // Where the person is in the list, to be kept across the change.
    std::optional<ListPlace> place;
    if (anchoredBottom != m_anchoredBottom)
        m_scrollPlaced = false; // the list turned over: it starts at its new anchor
    else if (m_scroll->isVisibleTo(this))
        place = listPlace();
    const std::vector<std::string> shownBefore = m_shownIds;
    rebuildCards(tasks);
    m_pill->refresh();
    m_toast->setVisible(m_model->state().canceled.has_value());
    m_anchoredBottom = anchoredBottom;
    m_place = place;
    layoutParts();
    updateGeometry();
    // The cards redraw themselves; the panel only when its shapes (the shadows) may have moved.
    if (m_shownIds != shownBefore || m_lastShapes != shapes()) {
        m_lastShapes = shapes();
        update();
    }
}

PetOverlay::ListPlace PetOverlay::listPlace() const
{
    const QScrollBar* bar = m_scroll->verticalScrollBar();
    ListPlace place;
    place.atAnchor = m_anchoredBottom ? bar->value() >= bar->maximum() : bar->value() <= bar->minimum();
    place.offset = bar->value();
    for (size_t i = 0; i < m_shownIds.size() && i < m_cardTops.size(); ++i) {
        const double bottom = i + 1 < m_cardTops.size() ? m_cardTops[i + 1] - gap : m_listHeight;
        if (bottom > bar->value()) {
            place.id = m_shownIds[i];
            place.offset = bar->value() - m_cardTops[i];
            break;
        }
    }
    return place;
}

std::vector<QRect> PetOverlay::shapes() const
{
    std::vector<QRect> out{m_pill->geometry(), m_toast->isVisibleTo(this) ? m_toast->geometry() : QRect(),
                           m_scroll->isVisibleTo(this) ? m_scroll->geometry() : QRect()};
    for (QWidget* entry : m_entries) {
        const auto effect = qobject_cast<QGraphicsOpacityEffect*>(entry->graphicsEffect());
        out.push_back(QRect(0, 0, entry->height(), effect ? int(std::lround(effect->opacity() * 1000)) : 1000));
    }
    return out;
}

void PetOverlay::resizeEvent(QResizeEvent*) { layoutParts(); }

void PetOverlay::layoutParts()
{
    if (!m_model)
        return;
    const std::vector<Card> cs = cards(stack(*m_model));
    const double visible = cs.empty() ? 0 : stackHeight(cs, m_model->reviewEdits());
    double all = 0;
    for (const Card& c : cs)
        all += c.height + (all > 0 ? gap : 0);

    const int lines = m_pill->transcriptLines();
    const int pillH = lines <= 0 ? pillHeight : int(std::lround(transcriptLineHeight() * lines + 56 + 14));
    // Inside the margins, which are left for the shadows.
    const QRect content = contentsRect();
    double bottom = content.y() + content.height();
    const double right = content.x() + content.width();
    m_pill->setGeometry(int(right - narrowWidth), int(bottom - pillH), narrowWidth, pillH);
    bottom -= pillH;
    if (m_toast->isVisibleTo(this)) {
        const QSize t = m_toast->sizeHint();
        bottom -= gap + CanceledToast::stripHeight;
        m_toast->setGeometry(int(right - t.width()), int(bottom), t.width(), CanceledToast::stripHeight);
    }
    if (!cs.empty()) {
        bottom -= gap + visible;
        m_scroll->setGeometry(int(right - wideWidth), int(std::lround(bottom)), wideWidth, int(std::lround(visible)));
        m_scroll->show();
        const bool scrolls = all > visible + 0.5;
        m_scroll->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        m_scroll->setEnabled(true);
        m_list->setFixedHeight(int(std::lround(all)));
        m_listHeight = all;
        m_cardTops.clear();
        for (double top = 0; const Card& c : cs) {
            m_cardTops.push_back(top);
            top += c.height + gap;
        }
        // The range now, not after the scroll area's next layout pass.
        QScrollBar* bar = m_scroll->verticalScrollBar();
        const int most = scrolls ? std::max(0, int(std::lround(all)) - int(std::lround(visible))) : 0;
        bar->setRange(0, most);
        if (m_place)
            bar->setValue(keptValue(*m_place, most));
        else if (!m_scrollPlaced)
            bar->setValue(m_anchoredBottom ? most : 0);
        m_scrollPlaced = true;
        m_place.reset();
    } else {
        m_scroll->hide();
        m_scrollPlaced = false;
        m_place.reset();
    }
}

int PetOverlay::keptValue(const ListPlace& place, int most) const
{
    // At the anchored end the list follows cards added there; elsewhere the card at the top of
    // the view stays where it was.
    if (place.atAnchor)
        return m_anchoredBottom ? most : 0;
    double value = place.offset;
    if (place.id) {
        auto found = std::find(m_shownIds.begin(), m_shownIds.end(), *place.id);
        if (found != m_shownIds.end() && size_t(found - m_shownIds.begin()) < m_cardTops.size())
            value += m_cardTops[size_t(found - m_shownIds.begin())];
        else
            value = m_scroll->verticalScrollBar()->value();
    }
    return std::clamp(int(std::lround(value)), 0, most);
}

void PetOverlay::paintEvent(QPaintEvent*)
{
    // Each card stands on a shadow drawn here, behind the card list, so it reaches past the
    // list's edges; only the part of a card the list shows casts one.
    std::vector<std::pair<QRect, double>> cardShadows;
    if (m_scroll->isVisible()) {
        const QRect viewport(m_scroll->viewport()->mapTo(this, QPoint(0, 0)), m_scroll->viewport()->size());
        for (QWidget* entry : m_entries) {
            if (!entry || !entry->isVisible())
                continue;
            double opacity = 1;
            if (auto effect = qobject_cast<QGraphicsOpacityEffect*>(entry->graphicsEffect()))
                opacity = effect->opacity();
            const QRect shown = QRect(entry->mapTo(this, QPoint(0, 0)), entry->size()) & viewport;
            if (opacity <= 0 || shown.isEmpty())
                continue;
            cardShadows.emplace_back(shown, opacity);
        }
    }
    const bool toast = m_toast->isVisible();
    // The glow and the avatar animate over the pill every frame: what lies under them is drawn
    // again only when a shape moves. The shapes are compared as numbers, kept from frame to
    // frame, since formatting them into a key each frame would cost more than the copy it saves.
    m_shapeKey.clear();
    auto add = [this](const QRect& r) { m_shapeKey.insert(m_shapeKey.end(), {r.x(), r.y(), r.width(), r.height()}); };
    for (const auto& [shown, opacity] : cardShadows) {
        add(shown);
        m_shapeKey.push_back(int(std::lround(opacity * 1000)));
    }
    add(m_pill->geometry());
    if (toast)
        add(m_toast->geometry());
    m_cache.set(m_drawnShapeKey, m_shapeKey);
    QPainter painter(this);
    m_cache.draw(painter, *this, QString(), [&](QPainter& p) {
        for (const auto& [shown, opacity] : cardShadows) {
            p.setOpacity(opacity);
            // The card paints its own surface; only the shadow is drawn here.
            ViewPaint::shadowed(p, ViewPaint::continuous(QRectF(shown), 12), Qt::transparent);
        }
        p.setOpacity(1);
        // The pill and the strip stand on surface shapes with the shared shadow.
        ViewPaint::shadowed(p, ViewPaint::continuous(QRectF(m_pill->geometry()), 32), Palette::surface());
        if (toast)
            ViewPaint::shadowed(p, ViewPaint::capsule(QRectF(m_toast->geometry())), Palette::surface());
    });
}

} // namespace Pemblit
