#pragma once

#include "Pemblit/Ink/InkStroke.h"
#include "Pemblit/Ink/TextLine.h"
#include "Pemblit/ScreenCapture/OwnWindow.h"
#include "Pemblit/ScreenCapture/ScreenSource.h"
#include "PemblitCore/JS/JSValue.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Pemblit {

// Screenshots of the display under the pointer with the live ink drawn in and the text
// recognised, as "screen" messages while the person speaks; and the "mark" message of each
// finished ink mark. Main thread only; recognition runs beside the JPEG encoding.
class ScreenCapture : public QObject {
    Q_OBJECT
public:
    using TextLine = Pemblit::TextLine;
    struct MarkResult {
        pemblit::JSObject message;
        QRectF badge;
    };
    struct MarkFields {
        pemblit::JSObject fields;
        QRectF badge;
    };

    // Without a source the X11 one is used, made by prepare() or the first capture.
    explicit ScreenCapture(std::shared_ptr<ScreenSource> source = nullptr, QObject* parent = nullptr);
    ~ScreenCapture() override;
    // Makes the source now (the X11 one starts the screen's composition, for the first grab).
    void prepare();

    std::function<void(const pemblit::JSObject&)> onMessage;
    std::function<void(const QString&)> onError;
    std::function<std::vector<InkStroke>(uint32_t)> inkOn;
    std::function<bool()> editsItself = [] { return false; };
    bool isSpeaking = false;
    double lastCaptureAt = 0; // ms since 1970; 0 = never

    // Each takes an optional completion, called once the asynchronous work is over.
    void start(std::function<void()> done = {});
    void capture(std::function<void()> done = {});
    void stop();
    void captureMark(const std::vector<InkStroke>& mark, const std::vector<InkStroke>& marks,
                     std::function<void(std::optional<MarkResult>)> done);

    bool busy() const { return m_busy; }
    bool running() const { return m_timer != nullptr; }
    int generation() const { return m_generation; }
    // The repeating tick (every 0.12 s while running); public so tests drive it with their clock.
    void tick();
    // Overrides the wall clock (ms since 1970).
    std::function<double()> clock;
    double now() const;
    // A capture that has not completed after this long no longer holds capture busy.
    static constexpr double stuckAfter = 10000;

    static bool isPemblitSource(const QString& folder);
    static std::optional<QByteArray> screenshot(const QImage& image, const std::vector<InkStroke>& strokes,
                                                const QRectF& area);
    static pemblit::JSObject frame(const QRectF& rect);
    static std::optional<MarkFields> markCapture(const QImage& image, const QRectF& display,
                                                 const std::vector<InkStroke>& mark,
                                                 const std::vector<InkStroke>& marks);
    static std::optional<QByteArray> inked(const QImage& image, const std::vector<InkStroke>& strokes,
                                           const QRectF& area, int maxSide);

    static const QString notGrantedText;

private:
    void finishCapture(int token);

    ScreenSource& source();

    std::shared_ptr<ScreenSource> m_source;
    QTimer* m_timer = nullptr;
    bool m_busy = false;
    std::optional<std::vector<ScreenSource::Display>> m_content;
    int m_generation = 0;
    int m_captureToken = 0;   // the capture that currently holds `busy`
    double m_busySince = 0;
};

} // namespace Pemblit
