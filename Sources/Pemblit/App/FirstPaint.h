#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace Pemblit {

// Calls `painted` once, on the loop, after a window has painted its first frame (and sent it to the
// server). Lives as long as the window or until then.
class FirstPaint : public QObject {
public:
    static void watch(QWidget* window, std::function<void()> painted);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FirstPaint(QWidget* window, std::function<void()> painted);

    std::function<void()> m_painted;
};

} // namespace Pemblit
