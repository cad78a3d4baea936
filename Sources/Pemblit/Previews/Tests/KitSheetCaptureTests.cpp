// The kit sheet, its pets painted on worker threads, is saved as one pass over the sheet draws it.

#include "PreviewKitRig.h"

#include "Moppetry/BotAvatar.h"
#include "Pemblit/Previews/ImageWorkers.h"
#include "Pemblit/Previews/KitSheet.h"
#include "Pemblit/Previews/PreviewRenderer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace Pemblit::previewtests {
namespace {

namespace Renderer = Pemblit::PreviewRenderer;

// A sheet whose pets hold still from fixed seeds, so that two sheets draw the same poses however
// long the set-up takes.
std::unique_ptr<Renderer::KitSheet> seededSheet()
{
    auto sheet = std::make_unique<Renderer::KitSheet>();
    double seed = 0.05;
    for (QWidget* w : sheet->avatars()) {
        auto* avatar = static_cast<Moppetry::BotAvatar*>(w);
        Moppetry::BotAvatarSettings s = avatar->settings();
        s.seed = seed += 0.05;
        s.paused = true;
        avatar->setSettings(s);
    }
    return sheet;
}

TEST(PreviewKitSheetCapture, PetsPaintedOnWorkerThreadsComeOutAsInOnePass)
{
    PreviewKitRig rig;
    const QSize size = Renderer::kitSize.toSize();

    QWidget frame;
    frame.setAttribute(Qt::WA_DontShowOnScreen);
    frame.setAttribute(Qt::WA_TranslucentBackground);
    frame.setFixedSize(size);
    auto* sheet = seededSheet().release();
    sheet->setParent(&frame);
    sheet->resize(size);
    frame.setUpdatesEnabled(false);
    frame.show();
    QCoreApplication::processEvents();
    frame.setUpdatesEnabled(true);
    const QImage expected = onePass(frame, size);
    // The voice rings and glows animate on the wall clock: the rows down to the pets are left out.
    int petsTop = 2 * size.height();
    for (QWidget* w : sheet->avatars()) {
        const QRect square = static_cast<Moppetry::BotAvatar*>(w)->square().translated(w->pos());
        petsTop = std::min(petsTop, 2 * square.top());
    }

    ASSERT_TRUE(Renderer::save(seededSheet(), Renderer::kitSize, QStringLiteral("kits.png"), rig.folder(), 0));
    const QImage saved = expectSaved(rig, QStringLiteral("kits.png"), expected, 0, petsTop);
    int petPixels = 0;
    for (int y = std::max(petsTop, saved.height() / 2 + 1); y < saved.height(); ++y)
        for (int x = 0; x < saved.width(); ++x)
            petPixels += qGray(saved.pixel(x, y)) > 40;
    EXPECT_GT(petPixels, 18 * 2000); // the pets are there at all
}

// Discs over a coloured ground, overlapping each other; every other late one is painted elsewhere.
class Disc : public QWidget {
public:
    Disc(QColor colour, QRect geometry, QWidget* parent) : QWidget(parent), m_colour(colour) { setGeometry(geometry); }
    static void paint(QPainter& p, QColor colour, QSize size)
    {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(colour);
        p.drawEllipse(QRectF(QPointF(), QSizeF(size)).adjusted(1, 1, -1, -1));
    }
    QColor colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        paint(p, m_colour, size());
    }

private:
    QColor m_colour;
};

class MixedStage : public QWidget, public Renderer::StagedView {
public:
    MixedStage()
    {
        for (int i = 0; i < 6; ++i)
            m_last.push_back(new Disc(QColor(40 * i, 255 - 40 * i, 128, 150), QRect(10 + 25 * i, 10 + 30 * (i % 3), 70, 60), this));
    }
    std::vector<QWidget*> paintedLast() const override { return m_last; }
    std::function<void(QPainter&)> paintingElsewhere(QWidget* child) override
    {
        const auto at = std::find(m_last.begin(), m_last.end(), child) - m_last.begin();
        if (at % 2)
            return {};
        auto* disc = static_cast<Disc*>(child);
        return [colour = disc->colour(), size = disc->size()](QPainter& p) { Disc::paint(p, colour, size); };
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(90, 60, 160)); }

private:
    std::vector<QWidget*> m_last;
};

TEST(PreviewKitSheetCapture, ChildrenPaintedHereAndElsewhereKeepTheirOrder)
{
    PreviewKitRig rig;
    const QSize size(200, 110);
    const QImage expected = referencePass<MixedStage>(size);
    ASSERT_TRUE(Renderer::save(std::make_unique<MixedStage>(), QSizeF(size), QStringLiteral("mixed.png"), rig.folder(), 0));
    expectSaved(rig, QStringLiteral("mixed.png"), expected, 1);
}

// Images come back in any order asked, each painted once, whether by the workers or, with none,
// by the one asking; a job with nothing to paint gives a transparent image.
TEST(PreviewImageWorkers, HandsBackEachImageAsPainted)
{
    for (int threads : {0, 1, 3}) {
        SCOPED_TRACE(threads);
        std::vector<Renderer::ImageWorkers::Job> jobs;
        std::vector<std::atomic<int>> paints(6);
        for (int i = 0; i < 6; ++i) {
            Renderer::ImageWorkers::Paint paint;
            if (i != 2)
                paint = [i, &paints](QPainter& p) {
                    ++paints[size_t(i)];
                    p.fillRect(QRectF(0, 0, 1 + i, 1), QColor(10 * i, 0, 0));
                };
            jobs.push_back({QSize(8, 4), 2, std::move(paint)});
        }
        Renderer::ImageWorkers workers(std::move(jobs), threads);
        for (int i : {4, 0, 1, 2, 5, 3}) {
            const QImage image = workers.take(size_t(i));
            ASSERT_EQ(image.size(), QSize(16, 8)) << i;
            EXPECT_EQ(image.devicePixelRatio(), 2);
            EXPECT_EQ(image.pixelColor(2 * i + 1, 1), i == 2 ? QColor(Qt::transparent) : QColor(10 * i, 0, 0)) << i;
            EXPECT_EQ(qAlpha(image.pixel(2 * i + 2, 1)), 0) << i;
        }
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(paints[size_t(i)], i == 2 ? 0 : 1) << i;
    }
}

} // namespace
} // namespace Pemblit::previewtests
