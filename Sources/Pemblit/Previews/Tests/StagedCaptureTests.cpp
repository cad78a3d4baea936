// A view that paints some children last is saved exactly as one pass over the whole view draws it.

#include "PreviewKitRig.h"

#include "Pemblit/Previews/PreviewRenderer.h"
#include "Pemblit/Previews/StagedView.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <memory>

namespace Pemblit::previewtests {
namespace {

namespace Renderer = Pemblit::PreviewRenderer;

// A translucent disc and a stroke, so that what is drawn over what shows.
class Patch : public QWidget {
public:
    Patch(QColor colour, QRect geometry, QWidget* parent) : QWidget(parent), m_colour(colour) { setGeometry(geometry); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(m_colour);
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        p.drawLine(QPointF(0, height()), QPointF(width(), 0));
    }

private:
    QColor m_colour;
};

// Late patches overlap early ones and each other, one has a patch of its own inside, one is
// hidden, and one named as late is not in the view at all.
class StagedFixture : public QWidget, public Renderer::StagedView {
public:
    StagedFixture()
    {
        new Patch(QColor(255, 0, 0, 160), QRect(10, 10, 120, 60), this);
        new Patch(QColor(0, 255, 0, 160), QRect(60, 140, 100, 50), this);
        m_last.push_back(new Patch(QColor(0, 0, 255, 120), QRect(40, 40, 100, 90), this));
        auto* withChild = new Patch(QColor(255, 255, 0, 140), QRect(0, 170, 160, 40), this);
        new Patch(QColor(255, 0, 255, 200), QRect(20, 5, 30, 30), withChild);
        m_last.push_back(withChild);
        m_last.push_back(new Patch(QColor(0, 255, 255, 255), QRect(150, 100, 40, 40), this));
        m_last.back()->hide();
        m_last.push_back(&m_outside);
        m_last.push_back(new Patch(QColor(255, 128, 0, 90), QRect(100, 60, 90, 150), this));
    }
    std::vector<QWidget*> paintedLast() const override { return m_last; }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(30, 30, 40)); }

private:
    QWidget m_outside;
    std::vector<QWidget*> m_last;
};

TEST(PreviewStagedCapture, SavesWhatOnePassOverTheViewDraws)
{
    PreviewKitRig rig;
    const QSize size(200, 220);
    const QImage expected = referencePass<StagedFixture>(size);

    for (double settle : {0.0, 0.05}) {
        SCOPED_TRACE(settle);
        ASSERT_TRUE(Renderer::save(std::make_unique<StagedFixture>(), QSizeF(size), QStringLiteral("staged.png"),
                                   rig.folder(), settle));
        expectSaved(rig, QStringLiteral("staged.png"), expected, 1);
    }
}

} // namespace
} // namespace Pemblit::previewtests
