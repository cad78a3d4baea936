#include "Pemblit/Previews/PreviewRenderer.h"

#include "Pemblit/Core/AppModel.h"
#include "Pemblit/Previews/ImageWorkers.h"
#include "Pemblit/Previews/PngEncoder.h"
#include "Pemblit/Previews/PreviewShare.h"
#include "Pemblit/Previews/PreviewSteps.h"
#include "Pemblit/Previews/StagedView.h"
#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Views/PetOverlay.h"
#include "Pemblit/Workspace/SettingsView.h"
#include "Pemblit/Workspace/WorkspaceView.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <sys/prctl.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

namespace Pemblit::PreviewRenderer {

namespace {

bool runFailed = false;

QPalette themePalette()
{
    const Theme& theme = Palette::store().theme();
    QPalette p;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor text = Palette::color(group == QPalette::Disabled ? theme.tertiary : theme.text);
        p.setColor(group, QPalette::Window, Palette::color(theme.background));
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, Palette::color(theme.surface));
        p.setColor(group, QPalette::AlternateBase, Palette::color(theme.raised));
        p.setColor(group, QPalette::Button, Palette::color(theme.raised));
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::PlaceholderText, Palette::color(theme.tertiary));
        p.setColor(group, QPalette::Highlight, Palette::color(theme.accent));
        p.setColor(group, QPalette::HighlightedText, Palette::color(theme.onAccent));
        p.setColor(group, QPalette::Link, Palette::color(theme.accent));
        p.setColor(group, QPalette::Mid, Palette::color(theme.secondary));
    }
    return p;
}

// Lets timers, layouts and animations run, as the live window would between frames.
void settle(double seconds)
{
    if (seconds <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(int(std::lround(seconds * 1000)), &loop, &QEventLoop::quit);
    loop.exec();
}

// `content` filling a widget painted in `color`.
std::unique_ptr<QWidget> onBackground(std::unique_ptr<QWidget> content, const QColor& color)
{
    auto backdrop = std::make_unique<QWidget>();
    QPalette p = backdrop->palette();
    p.setColor(QPalette::Window, color);
    backdrop->setPalette(p);
    backdrop->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(backdrop.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content.release());
    return backdrop;
}


void saveSettings(AppModel& model, const QString& name, const QString& folder)
{
    save(onBackground(std::make_unique<SettingsView>(model, [] {}), Palette::background()), canvas, name, folder);
}

TalkShortcut fnAlone()
{
    TalkShortcut s;
    s.modifiers = TalkShortcut::Modifiers(TalkShortcut::Modifiers::fn);
    s.key.reset();
    return s;
}

TalkShortcut controlSpace()
{
    TalkShortcut s;
    s.modifiers = TalkShortcut::Modifiers(TalkShortcut::Modifiers::control);
    s.key = 49;
    return s;
}

// A scene that throws has failed; the run goes on with the next one.
void scene(const char* name, const std::function<void()>& body)
{
    try {
        body();
    } catch (const std::exception& error) {
        fail(QStringLiteral("the %1 scene failed: %2").arg(QLatin1String(name), QString::fromUtf8(error.what())));
    } catch (...) {
        fail(QStringLiteral("the %1 scene failed").arg(QLatin1String(name)));
    }
}

std::vector<std::unique_ptr<QProcess>>& workers()
{
    static std::vector<std::unique_ptr<QProcess>> started;
    return started;
}

// The other workers: this program again with the same arguments, folder and environment, each
// told its share. They write to the same standard output and error.
void startWorkers()
{
    const PreviewShare& share = PreviewShare::current();
    for (int index = 1; index < share.count(); ++index) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The toolkit takes "-platform" out of the arguments: the workers draw on the same one.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QGuiApplication::platformName());
        environment.insert(QString::fromLatin1(PreviewShare::variable), share.worker(index).text());
        auto worker = std::make_unique<QProcess>();
        worker->setProcessEnvironment(environment);
        worker->setProcessChannelMode(QProcess::ForwardedChannels);
        worker->start(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
        workers().push_back(std::move(worker));
    }
}

// A worker that could not start, crashed or failed fails the run; its own failures it has
// reported itself.
void awaitWorkers()
{
    for (const std::unique_ptr<QProcess>& worker : workers()) {
        // The run's settles let the event loop run: a worker may have ended already.
        if (worker->state() != QProcess::NotRunning)
            worker->waitForFinished(-1);
        if (worker->error() == QProcess::FailedToStart)
            fail(QStringLiteral("a worker of the run did not start: %1").arg(worker->errorString()));
        else if (worker->exitStatus() != QProcess::NormalExit)
            fail(QStringLiteral("a worker of the run crashed"));
        else if (worker->exitCode() != 0)
            runFailed = true;
    }
    workers().clear();
}

[[noreturn]] void end()
{
    awaitWorkers();
    std::fflush(nullptr);
    // At once: the application's quit handling has nothing to do for a preview run.
    std::_Exit(failed() ? 1 : 0);
}

// Swallows the paint events of the widgets it watches.
class PaintSkipper : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::Paint; }
};

// Draws `frame` into `image` and encodes it. The children a staged view paints last are painted
// after the rest, those it can have painted elsewhere on worker threads, and laid over the rest
// one by one in order, while the rows none of those still to come covers are compressed.
QByteArray capture(QWidget& frame, QWidget* content, QImage& image)
{
    QPainter painter(&image);
    std::vector<QWidget*> last;
    auto* staged = dynamic_cast<StagedView*>(content);
    if (staged) {
        for (QWidget* w : staged->paintedLast()) {
            if (w && frame.isAncestorOf(w) && w->isVisibleTo(&frame))
                last.push_back(w);
        }
    }
    if (last.empty()) {
        frame.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter.end();
        return encodePng(image);
    }

    // The band of rows the late children from i on still paint: outside it the image is final.
    const double scale = image.devicePixelRatio();
    std::vector<std::pair<int, int>> band(last.size() + 1, {0, 0});
    for (size_t i = last.size(); i-- > 0;) {
        const QRect r(last[i]->mapTo(&frame, QPoint()), last[i]->size());
        const int top = std::max(int(std::floor(r.top() * scale)), 0);
        const int bottom = std::min(int(std::ceil((r.bottom() + 1) * scale)), image.height());
        band[i] = band[i + 1].first >= band[i + 1].second
                      ? std::pair(top, bottom)
                      : std::pair(std::min(top, band[i + 1].first), std::max(bottom, band[i + 1].second));
    }

    std::vector<QWidget*> skipped;
    PaintSkipper skipper;
    for (QWidget* w : last) {
        skipped.push_back(w);
        for (QWidget* child : w->findChildren<QWidget*>())
            skipped.push_back(child);
    }
    for (QWidget* w : skipped)
        w->installEventFilter(&skipper);
    frame.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    for (QWidget* w : skipped)
        w->removeEventFilter(&skipper);

    // Jobs for the children painted elsewhere; the rest keep an empty job and are painted here.
    std::vector<ImageWorkers::Job> jobs(last.size());
    std::vector<bool> painted(last.size(), false);
    int elsewhere = 0;
    for (size_t i = 0; i < last.size(); ++i) {
        if (ImageWorkers::Paint paint = staged->paintingElsewhere(last[i])) {
            jobs[i] = {last[i]->size(), image.devicePixelRatio(), std::move(paint)};
            painted[i] = true;
            ++elsewhere;
        }
    }
    ImageWorkers workers(std::move(jobs), elsewhere > 1 ? ImageWorkers::threadsBeside() : 0);

    return encodePng(image, band[0].first, band[0].second, [&](const Pending& stillPending) {
        for (size_t i = 0; i < last.size(); ++i) {
            const QPoint at = last[i]->mapTo(&frame, QPoint());
            if (painted[i])
                painter.drawImage(at, workers.take(i));
            else
                last[i]->render(&painter, at, QRegion(), QWidget::DrawChildren);
            stillPending(band[i + 1].first, band[i + 1].second);
        }
        painter.end();
    });
}

} // namespace

std::optional<QString> folder(const QStringList& arguments)
{
    const qsizetype at = arguments.indexOf(QStringLiteral("--render"));
    if (at < 0 || at + 1 >= arguments.size())
        return std::nullopt;
    return QDir::current().absoluteFilePath(arguments[at + 1]);
}

void fail(const QString& what)
{
    runFailed = true;
    std::fprintf(stderr, "Pemblit previews: %s\n", what.toLocal8Bit().constData());
}

bool failed() { return runFailed; }

bool save(std::unique_ptr<QWidget> view, QSizeF size, const QString& name, const QString& folder)
{
    return save(std::move(view), size, name, folder, settleSeconds);
}

bool save(std::unique_ptr<QWidget> view, QSizeF size, const QString& name, const QString& folder, double wait)
{
    if (!PreviewShare::current().takeNext())
        return true;
    const QString path = QDir(folder).filePath(name);
    const QSize points(int(std::ceil(size.width())), int(std::ceil(size.height())));
    if (!view || points.isEmpty()) {
        fail(QStringLiteral("no image for %1").arg(path));
        return false;
    }

    // Never on screen: shown only so that layouts, timers and animations run.
    QWidget frame;
    frame.setAttribute(Qt::WA_DontShowOnScreen);
    frame.setAttribute(Qt::WA_TranslucentBackground);
    frame.setPalette(themePalette());
    frame.setFixedSize(points);
    auto* layout = new QVBoxLayout(&frame);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* content = view.release();
    layout->addWidget(content);
    // Without a settling time nothing animates before the capture, so a paint of the hidden
    // window would be thrown away: the capture below is the only paint.
    const bool captureOnly = wait <= 0;
    if (captureOnly)
        frame.setUpdatesEnabled(false);
    frame.show();
    settle(wait);
    if (captureOnly)
        frame.setUpdatesEnabled(true);

    QImage image(points * 2, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        fail(QStringLiteral("no image for %1").arg(path));
        return false;
    }
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);

    const QByteArray png = capture(frame, content, image);
    if (png.isEmpty()) {
        fail(QStringLiteral("could not encode %1").arg(path));
        return false;
    }
    QFile file(path);
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(png) == png.size();
    if (written) {
        file.close();
        written = file.error() == QFileDevice::NoError;
    }
    if (!written) {
        fail(QStringLiteral("could not write %1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

bool renderPet(AppModel& model, const QString& name, const QString& folder)
{
    int lines = 0;
    if (std::optional<std::string> text = model.petTranscript())
        lines = PetOverlay::transcript(*text).lines;
    const QSize size = PetOverlay::panelSize(model, lines);
    // The margin is the overlay's own, as in the floating panel, so shadows fall into it.
    auto overlay = std::make_unique<PetOverlay>(model, false);
    overlay->setContentsMargins(14, 14, 14, 14);
    return save(std::move(overlay), QSizeF(size.width() + 28, size.height() + 28), name, folder);
}

void renderPermissions(AppModel& model, QSizeF size, const QString& folder)
{
    struct Screen {
        const char* file;
        bool asked;
        bool onboarding;
    };
    static const Screen screens[] = {
        {"permissions-first-run.png", false, true},
        {"permissions-first-run-relaunch.png", true, true},
        {"permissions-none.png", false, false},
        {"permissions-relaunch.png", true, false},
    };
    model.clearDemo();
    for (const Screen& screen : screens) {
        PermissionGate gate;
        gate.isOpen = false;
        gate.asked = screen.asked;
        model.showDemoPermissions(gate, screen.onboarding);
        saveWorkspace(model, size, QString::fromLatin1(screen.file), folder);
    }
    renderPet(model, QStringLiteral("permissions-pet.png"), folder);
    PermissionGate open;
    open.isOpen = true;
    open.asked = false;
    model.showDemoPermissions(open, false);
}

void run(AppModel& model, const QString& folder)
{
    // The run speaks only of its own failures: the toolkit's notes about the off-screen platform
    // (windows it cannot raise, and the like) are not the person's concern.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    // Started by another run: one of its workers. Otherwise the first worker of a new run.
    PreviewShare& share = PreviewShare::current();
    const std::optional<PreviewShare> given = PreviewShare::parse(qEnvironmentVariable(PreviewShare::variable));
    share = given ? *given : PreviewShare::firstOf(workerCount);
    // A worker ends with the run that started it, also when that one is killed.
    if (given)
        prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (!QDir().mkpath(folder) && share.index() == 0)
        fail(QStringLiteral("could not create the folder %1").arg(folder));
    if (!given)
        startWorkers();
    model.start();

    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.contains(QStringLiteral("--render-setup"))) {
        model.clearDemo();
        scene("agent set-up", [&] { renderAgentSetup(model, canvas, folder); });
        end();
    }
    if (arguments.contains(QStringLiteral("--render-suggestions"))) {
        model.clearDemo();
        scene("project suggestions", [&] { renderSuggestions(model, canvas, folder); });
        end();
    }

    scene("voice", [&] {
        saveWorkspace(model, canvas, QStringLiteral("workspace-listening.png"), folder);
        model.setPen(true);
        saveWorkspace(model, canvas, QStringLiteral("workspace-listening-pen.png"), folder);
        model.setPen(false);

        const std::string transcript = model.state().partial;
        stateStep(model, [](PetState& s) { s.partial.clear(); });
        model.showDemoVoice(true, false);
        saveWorkspace(model, canvas, QStringLiteral("workspace-connecting.png"), folder);
        model.showDemoVoice(false, false);
        stateStep(model, [&](PetState& s) { s.partial = transcript; });
    });

    scene("settings", [&] {
        model.setPetOnlyDuringTalk(true);
        saveSettings(model, QStringLiteral("settings.png"), folder);
        model.setPetOnlyDuringTalk(false);
        saveSettings(model, QStringLiteral("settings-pet-always.png"), folder);
        model.recordTalkShortcut(true);
        saveSettings(model, QStringLiteral("settings-shortcut-recording.png"), folder);
        model.recordTalkShortcut(false);
        model.setTalkShortcut(fnAlone());
        saveSettings(model, QStringLiteral("settings-shortcut-custom.png"), folder);
        model.setTalkShortcut(controlSpace());
        saveSettings(model, QStringLiteral("settings-shortcut-key.png"), folder);
        model.setTalkShortcut(TalkShortcut::defaultShortcut());
    });

    scene("error and offline", [&] {
        stateStep(model, [](PetState& s) { s.error = "Pemblit's OpenAI limit is reached. Try again later."; });
        saveWorkspace(model, canvas, QStringLiteral("workspace-limit-reached.png"), folder);
        stateStep(model, [](PetState& s) { s.error.clear(); });
        stateStep(model, [](PetState& s) { s.connected = false; });
        saveWorkspace(model, canvas, QStringLiteral("workspace-offline.png"), folder);
        stateStep(model, [](PetState& s) { s.connected = true; });
    });

    scene("edit details", [&] {
        const std::vector<PetTask>& tasks = model.state().tasks;
        model.setSelectedTaskID(tasks.empty() ? std::nullopt : std::optional<std::string>(tasks.front().id));
        saveWorkspace(model, canvas, QStringLiteral("edit-details.png"), folder);
    });
    scene("applied edit", [&] { renderAppliedEdit(model, canvas, folder); });
    model.setSelectedTaskID(std::nullopt);
    scene("marks", [&] { renderMarks(model, canvas, folder); });

    const std::vector<PetTask> edits = model.state().tasks;

    scene("Dock icons", [&] { renderDockIcons(model, folder); });
    scene("menu-bar icons", [&] {
        renderMenuBarIcons(1, folder);
        renderMenuBarIcons(2, folder);
    });
    scene("kit sheet", [&] { renderKits(folder); });

    scene("idle", [&] {
        model.clearDemo();
        saveWorkspace(model, canvas, QStringLiteral("workspace-idle.png"), folder);
        model.setTalkShortcut(controlSpace());
        saveWorkspace(model, canvas, QStringLiteral("workspace-idle-shortcut.png"), folder);
        model.setTalkShortcut(TalkShortcut::defaultShortcut());
    });

    scene("agent set-up", [&] { renderAgentSetup(model, canvas, folder); });
    scene("project suggestions", [&] { renderSuggestions(model, canvas, folder); });
    scene("pet states", [&] { renderPetStates(model, edits, folder); });
    scene("review", [&] { renderReview(model, edits, canvas, folder); });
    scene("card exit", [&] { renderCardExit(model, edits, canvas, folder); });
    scene("every state", [&] { renderEveryState(model, canvas, folder); });
    scene("permissions", [&] { renderPermissions(model, canvas, folder); });
    end();
}

} // namespace Pemblit::PreviewRenderer
