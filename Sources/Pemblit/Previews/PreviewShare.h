#pragma once

// The preview run dealt out over worker processes. Every worker drives the model through the
// whole run, so each one reaches every state in the same order, but it settles, draws and
// writes only the images dealt to it: image i of the run (counted in run order) goes to worker
// i mod the number of workers. The images barely cost processor time, they mostly wait for
// their views to settle, so the waits of the workers overlap.

#include <QString>

#include <optional>

namespace Pemblit::PreviewRenderer {

class PreviewShare {
public:
    // The environment variable that makes a process a worker, holding "INDEX/COUNT".
    static constexpr const char* variable = "PEMBLIT_PREVIEW_SHARE";

    // One worker with every image.
    PreviewShare() = default;
    // The first of `count` workers (1 to 64).
    static PreviewShare firstOf(int count);
    // "INDEX/COUNT" with 0 <= INDEX < COUNT <= 64, nothing else; none otherwise.
    static std::optional<PreviewShare> parse(const QString& text);

    int index() const { return m_index; }
    int count() const { return m_count; }
    QString text() const;
    // The share of another worker of the same run.
    PreviewShare worker(int index) const;

    // Whether the next image of the run is this worker's; counts it either way.
    bool takeNext();

    // The share of this process (one worker with every image unless set).
    static PreviewShare& current();

private:
    PreviewShare(int index, int count) : m_index(index), m_count(count) {}

    int m_index = 0;
    int m_count = 1;
    long m_next = 0;
};

} // namespace Pemblit::PreviewRenderer
