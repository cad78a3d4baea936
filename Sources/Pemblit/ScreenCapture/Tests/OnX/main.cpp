// Tests on a real X server, with a compositor unless told otherwise.
#include "AppSupport/XServerTestMain.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

bool serverHasComposite = true;

namespace {

// Calls `then` once, after the watched widget's first paint.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(std::function<void()> then) : m_then(std::move(then)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_then)
            QTimer::singleShot(0, std::exchange(m_then, nullptr));
        return false;
    }

private:
    std::function<void()> m_then;
};

// The child mode: another application's window showing a line of text in the middle of the screen.
int showText(int argc, char** argv, const char* text)
{
    QApplication app(argc, argv);
    QLabel label(QString::fromUtf8(text));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(26);
    label.setFont(font);
    label.setAlignment(Qt::AlignCenter);
    label.setStyleSheet(QStringLiteral("background: white; color: black;"));
    label.setWindowFlag(Qt::X11BypassWindowManagerHint);
    const QRect screen = app.primaryScreen()->geometry();
    label.setGeometry(QRect(0, 0, 720, 200).translated(screen.center() - QPoint(360, 100)));
    // "shown" only once the label has painted, and a little after: on a loaded machine a fixed
    // wait from show() could end before the first paint reached the server.
    FirstPaint painted([] {
        QTimer::singleShot(300, [] {
            std::puts("shown");
            std::fflush(stdout);
        });
    });
    label.installEventFilter(&painted);
    label.show();
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--show-text") == 0)
        return showText(argc, argv, argv[2]);
    ::testing::InitGoogleTest(&argc, argv);
    // "--no-compositor": the same tests on a plain X server, where translucent windows are opaque;
    // "--no-composite": on one without the Composite extension, where grabs hide the own windows.
    const char* last = argc > 1 ? argv[argc - 1] : "";
    const bool plain = std::strcmp(last, "--no-compositor") == 0;
    serverHasComposite = std::strcmp(last, "--no-composite") != 0;
    return pemblit::testsupport::runTestsOnXServer(
        argc, argv, {.compositor = !plain && serverHasComposite, .composite = serverHasComposite});
}
