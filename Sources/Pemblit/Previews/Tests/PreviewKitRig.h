#pragma once

// A demo model on fake time for the preview scenes, and a fresh output folder.

#include "Pemblit/Core/AppModel.h"
#include "AppSupport/QuietModel.h"
#include "AppSupport/WidgetRender.h"
#include "Support/TemporaryFolder.h"

#include "PemblitCore/JS/JSON.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QWidget>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace Pemblit::previewtests {

struct PreviewKitRig {
    // `keepAs` names the kept copy of the output; by default the running test's name.
    explicit PreviewKitRig(QString keepAs = {}) : m_keepAs(std::move(keepAs))
    {
        testsupport::ensureOffscreenApplication();
        model = std::make_unique<AppModel>("", LocalSettings(settings.path()), nullptr,
                                           std::make_shared<testsupport::SwitchablePermissions>(),
                                           testsupport::quietOptions(true, now, sent));
        model->start();
    }

    // What the scenes wrote stays beside the build, to be looked at.
    ~PreviewKitRig()
    {
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        QString name = m_keepAs;
        if (name.isEmpty())
            name = test ? QStringLiteral("%1.%2").arg(test->test_suite_name(), test->name()) : QStringLiteral("run");
        QDir keep(QStringLiteral(PEMBLIT_BINARY_DIR "/preview-renders/") + name);
        keep.removeRecursively();
        keep.mkpath(QStringLiteral("."));
        for (const QString& f : QDir(folder()).entryList(QDir::Files)) {
            QFile::copy(file(f), keep.filePath(f));
            if (f.endsWith(QLatin1String(".jpg"))) // image viewers at hand show PNG only
                QImage(file(f)).save(keep.filePath(f + QStringLiteral(".png")));
        }
    }

    QString folder() const { return QString::fromStdString(out.path()); }
    QString file(const QString& name) const { return QDir(folder()).filePath(name); }
    QImage image(const QString& name) const { return QImage(file(name)); }

    double now = 1'700'000'000'000.0;
    std::vector<pemblit::JSObject> sent;
    pemblit::testsupport::TemporaryFolder settings{"pemblit-previews-settings"};
    pemblit::testsupport::TemporaryFolder out{"pemblit-previews"};
    std::unique_ptr<AppModel> model;

private:
    QString m_keepAs;
};

// Within `tolerance` per channel (alpha included).
inline bool near(const QColor& a, const QColor& b, int tolerance = 12)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// The view as one plain paint of it and its children draws it, at pixel ratio 2.
inline QImage onePass(QWidget& view, QSize size)
{
    QImage image(size * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        view.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    return image.convertToFormat(QImage::Format_ARGB32);
}

// How many pixels of the rows from `fromRow` down differ by more than `tolerance` in a channel.
inline int pixelsApart(const QImage& a, const QImage& b, int tolerance, int fromRow = 0)
{
    int apart = 0;
    for (int y = fromRow; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            apart += !near(a.pixelColor(x, y), b.pixelColor(x, y), tolerance);
    return apart;
}

// What the save of a `View` is to match: a fresh one shown off screen at `size`, painted once.
template <class View>
QImage referencePass(QSize size)
{
    View reference;
    testsupport::showOffscreen(reference, size);
    return onePass(reference, size);
}

// Checks the saved image `name` against `expected`: the same size, and from row `fromRow` down no
// pixel more than `tolerance` apart in a channel. Returns the saved image.
inline QImage expectSaved(const PreviewKitRig& rig, const QString& name, const QImage& expected, int tolerance,
                          int fromRow = 0)
{
    const QImage saved = rig.image(name).convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(saved.size(), expected.size());
    if (saved.size() == expected.size()) {
        EXPECT_EQ(pixelsApart(saved, expected, tolerance, fromRow), 0);
    }
    return saved;
}

// The tasks as the helper would send them, for comparing whole lists.
inline std::string tasksJSON(const std::vector<PetTask>& tasks)
{
    std::string out;
    for (const PetTask& t : tasks)
        out += pemblit::JSON::stringifyUTF8(t.toJSON()) + "\n";
    return out;
}

inline QColor grey(double level) { return QColor::fromRgbF(float(level), float(level), float(level), 1); }

} // namespace Pemblit::previewtests
