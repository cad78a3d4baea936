// The end-to-end program. Run as "--show-page FILE" it is instead the person's project page: a
// window that shows the <h1> text of the HTML file and prints the heading's screen rectangle.

#include "Desktop.h"

#include "Support/FileContents.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

int showPage(int argc, char** argv, const char* file)
{
    QApplication app(argc, argv);
    const QString html = QString::fromStdString(pemblit::testsupport::FileContents::read(file));
    const QRegularExpressionMatch heading = QRegularExpression(QStringLiteral("<h1[^>]*>([^<]*)</h1>")).match(html);
    QWidget page;
    page.setWindowTitle(QStringLiteral("Bakery page"));
    page.setStyleSheet(QStringLiteral("background: white;"));
    auto* layout = new QVBoxLayout(&page);
    auto* label = new QLabel(heading.captured(1));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(44);
    font.setBold(true);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: black;"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    const QRect screen = app.primaryScreen()->geometry();
    page.resize(760, 260);
    page.move(screen.center() - QPoint(380, 130));
    page.show();
    // Once the window is on screen and painted, say where the heading's text is.
    auto* poll = new QTimer(&page);
    QObject::connect(poll, &QTimer::timeout, [&page, label, poll] {
        if (!page.windowHandle() || !page.windowHandle()->isExposed())
            return;
        poll->stop();
        QTimer::singleShot(0, [label] {
            const QSize text = label->fontMetrics().size(0, label->text());
            const QPoint centre = label->mapToGlobal(label->rect().center());
            std::printf("%d %d %d %d\n", centre.x() - text.width() / 2, centre.y() - text.height() / 2,
                        text.width(), text.height());
            std::fflush(stdout);
        });
    });
    poll->start(20);
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--show-page") == 0)
        return showPage(argc, argv, argv[2]);
    ::testing::InitGoogleTest(&argc, argv);
    using pemblit::endtoend::Desktop;
    char self[4096] = {};
    if (::readlink("/proc/self/exe", self, sizeof self - 1) > 0)
        Desktop::self = self;
    // Whatever the program under test leaves behind becomes ours, so it can be seen and reaped.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);

    pemblit::testsupport::XServer x({.windowManager = true, .compositor = true});
    std::unique_ptr<pemblit::testsupport::SoundServer> sound;
    std::unique_ptr<pemblit::testsupport::SessionBus> bus;
    if (!x.running()) {
        Desktop::missing = x.error();
    } else {
        try {
            sound = std::make_unique<pemblit::testsupport::SoundServer>();
        } catch (const std::exception& error) {
            Desktop::missing = std::string("no sound server: ") + error.what();
        }
        bus = std::make_unique<pemblit::testsupport::SessionBus>();
        if (!bus->running() && Desktop::missing.empty())
            Desktop::missing = bus->error();
    }
    Desktop::x = &x;
    Desktop::sound = sound.get();
    Desktop::bus = bus.get();
    const int result = RUN_ALL_TESTS();
    Desktop::bus = nullptr;
    Desktop::sound = nullptr;
    Desktop::x = nullptr;
    return result;
}
