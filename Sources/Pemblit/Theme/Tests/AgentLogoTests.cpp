/*
 * Tests the logo path reader, the choice and drawing of the logos, and the installation of the
 * shipped fonts. The reader's tests need no application object and compare bounds and element
 * counts. The drawing and font tests first call app(), which makes one QApplication and shares it
 * between them.
 */
#include "Pemblit/Theme/AgentLogo.h"
#include "Pemblit/Theme/AppFont.h"

#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace Pemblit;

namespace {

QApplication& app()
{
    // QApplication keeps referring to argc and argv for its whole life, so they are static like
    // the instance, which is not deleted.
    static int argc = 1;
    static char name[] = "PemblitThemeTests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

TEST(AgentLogoShape, ScalesByTheShorterSideFromTheTopLeft)
{
    // The outline runs along the edge of the 24-unit box, so its bounds show directly where the
    // box was placed.
    const AgentLogoShape shape{QStringLiteral("M 0 0 L 24 0 L 24 24 L 0 24 Z")};
    EXPECT_EQ(shape.path(QRectF(0, 0, 24, 24)).boundingRect(), QRectF(0, 0, 24, 24));
    EXPECT_EQ(shape.path(QRectF(10, 20, 12, 12)).boundingRect(), QRectF(10, 20, 12, 12));
    // A tall frame: the logo is 24 wide and sits at the top.
    EXPECT_EQ(shape.path(QRectF(0, 0, 24, 48)).boundingRect(), QRectF(0, 0, 24, 24));
}

TEST(AgentLogoShape, ReadsOnlyItsFiveAbsoluteCommands)
{
    const QRectF box(0, 0, 24, 24);
    struct Case {
        const char* text;
        QRectF bounds; // empty: draws nothing
        int elements;
    };
    // The element counts include the line that Z adds back to the start: a move, two lines and the
    // closing line make 4. In the joined "L10 2" row, L is left with the single operand 2 and
    // draws nothing, so 3 remain. The curves reach half and three quarters of their control height
    // of 24, hence the bounds of 12 and 18.
    const Case cases[] = {
        {"M 2 2 L 10 2 L 10 10 Z", QRectF(2, 2, 8, 8), 4},
        {"  M   2 2\n\n L\t10 2   L 10 10  Z ", QRectF(2, 2, 8, 8), 4},
        // Extra operands are ignored, not read as a repeated command.
        {"M 2 2 L 10 2 20 20 L 10 10 Z", QRectF(2, 2, 8, 8), 4},
        // A command joined to its number keeps the command and loses the number.
        {"M 2 2 L10 2 L 10 10 Z", QRectF(2, 2, 8, 8), 3},
        {"m 2 2 l 10 2 l 10 10 z", QRectF(), 0},
        {"M 2 2 H 20 V 20 L 10 10", QRectF(2, 2, 8, 8), 2},
        {"M 0 0 Q 12 24 24 0", QRectF(0, 0, 24, 12), 4}, // kept as a cubic
        {"M 0 0 C 0 24 24 24 24 0", QRectF(0, 0, 24, 18), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QPainterPath path = AgentLogoShape{QString::fromLatin1(c.text)}.path(box);
        EXPECT_EQ(path.elementCount(), c.elements);
        if (c.elements) {
            EXPECT_EQ(path.boundingRect().toAlignedRect(), c.bounds.toAlignedRect());
        }
    }
}

TEST(AgentLogo, ClaudeExactlyElseCodex)
{
    // Compares addresses, not text: commands() returns a reference to the static string itself.
    EXPECT_EQ(&AgentLogo::commands("claude"), &AgentLogoShape::claudeCommands());
    for (const char* agent : {"codex", "", "Claude"})
        EXPECT_EQ(&AgentLogo::commands(agent), &AgentLogoShape::codexCommands()) << agent;

    for (const QString* text : {&AgentLogoShape::claudeCommands(), &AgentLogoShape::codexCommands()}) {
        const QRectF bounds = AgentLogoShape{*text}.path(QRectF(0, 0, 24, 24)).boundingRect();
        EXPECT_GT(bounds.width(), 18);
        EXPECT_GE(bounds.left(), -0.5);
        EXPECT_LE(bounds.right(), 24.5);
    }
}

TEST(AgentLogo, DrawsBothLogosInTheForegroundColour)
{
    app();
    // 80 × 40 logical units at a ratio of 2, so each logo has 80 × 80 device pixels, the second
    // starting at x = 80.
    QImage image(QSize(2 * 80, 2 * 40), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::white);
    {
        // The inner scope ends the painter before the image is saved and read.
        QPainter painter(&image);
        AgentLogo::paint(painter, "claude", QRectF(0, 0, 40, 40), 32, QColor(0xD9, 0x77, 0x57));
        AgentLogo::paint(painter, "codex", QRectF(40, 0, 40, 40), 32, Qt::black);
    }
    image.save(QStringLiteral(PEMBLIT_BINARY_DIR "/agent-logos.png"));
    // Each logo covers a fair part of its square and leaves its corners clear.
    for (int left : {0, 80}) {
        int inked = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = left; x < left + 80; ++x)
                inked += image.pixelColor(x, y) != QColor(Qt::white);
        // The bar is 1066 of the 6400 pixels.
        EXPECT_GT(inked, 80 * 80 / 6) << left;
        // A 32-unit logo centred in 40 units leaves a margin of 4, or 8 device pixels, so pixel 2
        // lies outside it.
        EXPECT_EQ(image.pixelColor(left + 2, 2), QColor(Qt::white));
    }
}

TEST(AppFont, TheShippedFamilyIsInstalled)
{
    // install() sets the default font only when an application object exists, which the second
    // expectation below depends on.
    app();
    ASSERT_TRUE(AppFont::install());
    // QFontInfo reports the family actually matched, so a substitute font would show up here.
    EXPECT_EQ(QFontInfo(QFont(AppFont::family())).family(), AppFont::family());
    EXPECT_EQ(QFontInfo(QApplication::font()).family(), AppFont::family());
    EXPECT_EQ(QFontInfo(QFont(AppFont::monoFamily())).family(), AppFont::monoFamily());
}

} // namespace
