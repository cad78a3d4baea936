#include "ViewsTestSupport.h"

#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Views/CircleButton.h"
#include "Pemblit/Views/DisclosureGroup.h"
#include "Pemblit/Views/DismissibleModal.h"
#include "Pemblit/Views/GhostButtonStyle.h"
#include "Pemblit/Views/PaintCache.h"
#include "Pemblit/Views/PenButton.h"
#include "Pemblit/Views/PenButtonStyle.h"
#include "Pemblit/Views/PrimaryButtonStyle.h"
#include "Pemblit/Views/SectionLabel.h"
#include "Pemblit/Views/TextButton.h"
#include "Pemblit/Views/ViewPaint.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

using namespace Pemblit;
using namespace Pemblit::viewtests;

namespace {

void useTheme(Moppetry::BotAvatarType pet) { Palette::store().setTheme(Theme::of(pet)); }

void press(QWidget& w, QPointF at)
{
    QMouseEvent e(QEvent::MouseButtonPress, at, w.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
    QMouseEvent r(QEvent::MouseButtonRelease, at, w.mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &r);
}

// A half-point square at (1, 1), one pixel at ratio 2, drawn through a paint cache; counts its
// drawings.
class CachedSquare : public QWidget {
public:
    CachedSquare() { resize(4, 4); }
    int drawings = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        m_cache.draw(p, *this, QString(), [this](QPainter& square) {
            ++drawings;
            square.fillRect(QRectF(1, 1, 0.5, 0.5), Qt::black);
        });
    }

private:
    PaintCache m_cache;
};

// A card surface, taller than the painter fills in place, through a cache drawn here or on the pool.
class CachedCard : public QWidget {
public:
    explicit CachedCard(bool pooled) : m_cache(pooled) { resize(300, 180); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        m_cache.draw(p, *this, QString(), [this](QPainter& card) { ViewPaint::card(card, QRectF(rect()), 16); });
    }

private:
    PaintCache m_cache;
};

QImage paintedAt(QWidget& widget, double ratio)
{
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    widget.render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

// On the device's own pixels the picture is kept; a render at another scale is drawn at that
// scale, not resampled from the kept picture (which blurred every 2x render).
TEST(PaintCacheView, KeptOnTheDevicesPixelsAndDrawnStraightAtAnotherScale)
{
    CachedSquare square;
    paintedAt(square, 1);
    paintedAt(square, 1);
    EXPECT_EQ(square.drawings, 1);
    const QImage twice = paintedAt(square, 2);
    EXPECT_EQ(twice.pixelColor(2, 2), QColor(Qt::black));
    EXPECT_EQ(twice.pixelColor(3, 3).alpha(), 0);
    EXPECT_EQ(twice.pixelColor(1, 1).alpha(), 0);
}

// Drawn on a pool thread, the kept picture has the pixels of one drawn here, hints and ratio included.
TEST(PaintCacheView, PooledPictureMatchesOneDrawnHere)
{
    for (double ratio : {1.0, 2.0}) {
        CachedCard here(false), pooled(true);
        const QImage expected = paintedAt(here, ratio);
        EXPECT_EQ(paintedAt(pooled, ratio), expected) << ratio;
        EXPECT_EQ(paintedAt(pooled, ratio), expected) << ratio << " (kept)";
    }
}

TEST(ButtonStyles, OpacityFillAndBorderPerState)
{
    useTheme(Moppetry::BotAvatarType::clover);
    const QColor tint = Palette::secondary();
    struct Case {
        const char* name;
        ButtonLook look;
        double opacity;
        int fillAlpha; // 0 for none
        bool border;
    };
    const std::vector<Case> cases = {
        {"primary", PrimaryButtonStyle{}.look(false, true), 1, 255, false},
        {"primary pressed", PrimaryButtonStyle{}.look(true, true), 0.8, 255, false},
        {"primary disabled", PrimaryButtonStyle{}.look(false, false), 0.4, 255, false},
        {"primary disabled pressed", PrimaryButtonStyle{}.look(true, false), 0.4, 255, false},
        {"ghost off", GhostButtonStyle{tint, false}.look(false, true), 1, 0, true},
        {"ghost off pressed", GhostButtonStyle{tint, false}.look(true, true), 1, int(std::lround(255 * 0.08)), true},
        {"ghost disabled pressed", GhostButtonStyle{tint, false}.look(true, false), 0.4, int(std::lround(255 * 0.08)),
         true},
        {"ghost on pressed", GhostButtonStyle{tint, true}.look(true, true), 1, int(std::lround(255 * 0.8)), false},
        {"pen off disabled has no disabled look", PenButtonStyle{false}.look(false, false), 1, 0, true},
        {"pen on pressed", PenButtonStyle{true}.look(true, false), 0.8, 255, false},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(c.look.opacity, c.opacity) << c.name;
        EXPECT_NEAR(c.look.fill.alpha(), c.fillAlpha, 1) << c.name;
        EXPECT_EQ(c.look.border.alpha() > 0, c.border) << c.name;
    }
    EXPECT_EQ((GhostButtonStyle{tint, false}.look(false, true).label), tint);
    EXPECT_EQ((GhostButtonStyle{tint, true}.look(false, true).label), Palette::onAccent());
}

TEST(ButtonStyles, BorderFollowsTheThemesDarkness)
{
    useTheme(Moppetry::BotAvatarType::clover);
    EXPECT_NEAR((GhostButtonStyle{Palette::text(), false}.look(false, true).border.alphaF()), 0.17, 0.005);
    EXPECT_NEAR((PenButtonStyle{false}.look(false, true).border.alphaF()), 0.17, 0.005);
    useTheme(Moppetry::BotAvatarType::ghost);
    EXPECT_NEAR((GhostButtonStyle{Palette::text(), false}.look(false, true).border.alphaF()), 0.13, 0.005);
    EXPECT_NEAR((PenButtonStyle{false}.look(false, true).border.alphaF()), 0.13, 0.005);
    useTheme(Moppetry::BotAvatarType::clover);
}

TEST(SectionLabelView, ShowsCapitals)
{
    EXPECT_EQ(SectionLabel("Original request").shownText(), "ORIGINAL REQUEST");
    EXPECT_EQ(SectionLabel("mIxEd").shownText(), "MIXED");
}

TEST(PenButtonView, FollowsTheModelNotTheClick)
{
    ViewRig rig;
    PenButton pen(*rig.model, 40);
    pen.show();
    press(pen, {20, 20});
    EXPECT_FALSE(rig.model->penOn()); // not listening: the model declines
    EXPECT_EQ(pen.toolTip(), "Draw on screen");
    EXPECT_EQ(pen.accessibleValue(), "Off");
    EXPECT_FALSE(pen.filled());

    rig.model->setListening(true);
    press(pen, {20, 20});
    EXPECT_TRUE(rig.model->penOn());
    EXPECT_EQ(pen.toolTip(), "Stop drawing");
    EXPECT_EQ(pen.accessibleValue(), "On");
    EXPECT_TRUE(pen.filled());
}

TEST(DismissibleModalView, BackdropDismissesOnceAndTheCardNever)
{
    QWidget window;
    window.resize(800, 600);
    int dismissed = 0;
    auto content = new QLabel("Short content");
    content->setFixedHeight(100);
    DismissibleModal modal(530, [&] { ++dismissed; }, content, &window);
    window.show();
    EXPECT_EQ(modal.geometry(), window.rect());
    const QRectF card = modal.cardRect();
    EXPECT_EQ(card.width(), 530);
    EXPECT_EQ(card.height(), 100); // hugs its content
    EXPECT_FALSE(modal.scrolls());
    press(modal, {card.left() + 2, card.top() + 2});
    press(modal, {card.right() - 2, card.bottom() - 2});
    EXPECT_EQ(dismissed, 0);
    press(modal, {10, 10});
    EXPECT_EQ(dismissed, 1);
}

TEST(DismissibleModalView, TallContentScrollsInsideTheAvailableHeight)
{
    QWidget window;
    window.resize(800, 400);
    auto content = new QLabel("Tall");
    content->setFixedHeight(1000);
    DismissibleModal modal(510, [] {}, content, &window);
    window.show();
    EXPECT_EQ(modal.cardRect().height(), 400 - 40);
    EXPECT_TRUE(modal.scrolls());
}

TEST(DismissibleModalView, OpacitiesFollowTheTheme)
{
    useTheme(Moppetry::BotAvatarType::clover);
    EXPECT_DOUBLE_EQ(DismissibleModal::backdropOpacity(), 0.3);
    EXPECT_DOUBLE_EQ(DismissibleModal::shadowOpacity(), 0.18);
    useTheme(Moppetry::BotAvatarType::square);
    EXPECT_DOUBLE_EQ(DismissibleModal::backdropOpacity(), 0.65);
    EXPECT_DOUBLE_EQ(DismissibleModal::shadowOpacity(), 0.6);
    useTheme(Moppetry::BotAvatarType::clover);
}

TEST(DisclosureGroupView, AClickAnywhereOnTheRowToggles)
{
    QWidget host;
    auto group = new DisclosureGroup(new QLabel("Timing"), new QLabel("content"), false, &host);
    group->resize(400, 100);
    host.resize(400, 100);
    host.show();
    EXPECT_FALSE(group->content()->isVisibleTo(group));
    EXPECT_EQ(group->accessibleValue(), "Collapsed");
    // Far right of the header, away from chevron and text.
    press(*group->header(), {double(group->header()->width() - 3), group->header()->height() / 2.0});
    EXPECT_TRUE(group->isExpanded());
    EXPECT_TRUE(group->content()->isVisibleTo(group));
    EXPECT_EQ(group->accessibleValue(), "Expanded");
    // On the label itself.
    press(*group->header(), {20, group->header()->height() / 2.0});
    EXPECT_FALSE(group->isExpanded());
}

// A widget rendered on its device's own pixels, where its kept drawing is used (at another
// scale it would be drawn straight, and a stale picture would go unseen).
static QImage shot(QWidget& w) { return paintedAt(w, w.devicePixelRatioF()); }

TEST(CircleButtonView, KeptDrawingFollowsSymbolAndFill)
{
    // As the label below: each change must show as a button made with it from the start.
    CircleButton button(QStringLiteral("pencil"), 40, 17, false);
    QImage before = shot(button);
    EXPECT_EQ(shot(button), before);
    struct Change {
        const char* name;
        QString symbol;
        double points;
        bool filled;
    } changes[] = {
        {"symbol", QStringLiteral("xmark"), 17, false},
        {"points", QStringLiteral("xmark"), 12, false},
        {"fill", QStringLiteral("xmark"), 12, true},
    };
    for (const Change& c : changes) {
        button.setSymbol(c.symbol, c.points);
        button.setFilled(c.filled);
        CircleButton fresh(c.symbol, 40, c.points, c.filled);
        const QImage now = shot(button);
        EXPECT_NE(now, before) << c.name;
        EXPECT_EQ(now, shot(fresh)) << c.name;
        before = now;
    }
}

TEST(TextButtonView, KeptDrawingFollowsTextColourAndFont)
{
    // The label keeps its drawing between paints: each change must show, as a label made with it
    // from the start would look.
    const QFont medium = ViewPaint::font(12, QFont::Medium), bold = ViewPaint::font(12, QFont::Bold);
    TextButton label(QStringLiteral("Listening"), medium, Qt::black);
    label.resize(120, 20);
    const QImage first = shot(label);
    EXPECT_EQ(shot(label), first);
    const QString longer = QStringLiteral("Thinking it over at some length");
    struct Change {
        const char* name;
        QString text;
        QColor colour;
        QFont font;
        Qt::TextElideMode elide = Qt::ElideNone;
        double scale = 1;
    } changes[] = {
        {"text", QStringLiteral("Thinking"), Qt::black, medium},
        {"colour", QStringLiteral("Thinking"), Qt::red, medium},
        {"font", QStringLiteral("Thinking"), Qt::red, bold},
        {"longer text", longer, Qt::red, bold},
        {"elide", longer, Qt::red, bold, Qt::ElideRight},
        {"minimum scale", longer, Qt::red, bold, Qt::ElideRight, 0.8},
    };
    QImage before = first;
    for (const Change& c : changes) {
        label.setText(c.text);
        label.setColor(c.colour);
        label.setTextFont(c.font);
        label.setElideMode(c.elide);
        label.setMinimumScale(c.scale);
        TextButton fresh(c.text, c.font, c.colour);
        fresh.setElideMode(c.elide);
        fresh.setMinimumScale(c.scale);
        fresh.resize(label.size());
        const QImage now = shot(label);
        EXPECT_NE(now, before) << c.name;
        EXPECT_EQ(now, shot(fresh)) << c.name;
        before = now;
    }
}
