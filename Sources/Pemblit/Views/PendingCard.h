#pragma once

#include "Pemblit/State/Countdown.h"
#include "Pemblit/State/PetTask.h"
#include "Pemblit/Views/PaintCache.h"

#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

class QTimer;

namespace Pemblit {

class AppModel;
class CircleButton;
class StyledButton;

// A held-back edit during its review countdown: title, spoken request, marks, screenshot count
// and the countdown, with send and cancel. The pointer over the card pauses it (through the
// model). Compact on the pet panel, full size in the workspace. Time comes from the model's
// clock, or `frozenNow` when set.
class PendingCard : public QWidget {
    Q_OBJECT
public:
    // When set, every countdown is drawn at this moment (ms since 1970).
    static std::optional<double> frozenNow;
    static constexpr double defaultDelay = 3000;

    PendingCard(AppModel& model, PetTask task, bool compact, QWidget* parent = nullptr);
    ~PendingCard() override;

    const PetTask& task() const { return m_task; }
    void setTask(PetTask task);
    bool compact() const { return m_compact; }
    bool hovering() const { return m_hovering; }

    // The countdown at `nowMs`, none when the task is neither scheduled nor paused.
    std::optional<Countdown> countdown(double nowMs) const;
    std::optional<Countdown> countdownNow() const;
    // "Paused", "Sends in N s" or empty.
    QString countdownText() const;
    // Width of the countdown bar for the current moment.
    double barWidth() const;
    bool showsCountdown() const { return m_task.sendsAt.has_value() || m_task.paused.value_or(false); }
    QString screenshotHelp() const;
    QString requestText() const;
    QString titleText() const;

    StyledButton* sendButton() const { return m_send; }
    StyledButton* cancelButton() const { return m_cancel; }
    CircleButton* sendCircle() const { return m_sendCircle; }
    CircleButton* cancelCircle() const { return m_cancelCircle; }

    bool hasHeightForWidth() const override { return !m_compact; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // Thumbnail of a mark, cropped to fill `rect`, or the pencil when the file has no picture.
    static void paintThumbnail(QPainter& painter, const QRectF& rect, const std::optional<std::string>& imagePath);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void setHovering(bool hovering);
    // Marks whose pictures could not be read are read again with each new task.
    void askForPictures();
    void placeButtons();
    void paintCard(QPainter& painter);
    double inset() const { return m_compact ? 12 : 16; }
    double rowSpacing() const { return m_compact ? 7 : 12; }
    double indent() const { return m_compact ? 0 : 29; }
    double headerHeight() const;
    double requestHeight(double width) const;

    QPointer<AppModel> m_model;
    PetTask m_task;
    bool m_compact;
    bool m_hovering = false;
    StyledButton* m_send = nullptr;
    StyledButton* m_cancel = nullptr;
    CircleButton* m_sendCircle = nullptr;
    CircleButton* m_cancelCircle = nullptr;
    QTimer* m_tick = nullptr;
    PaintCache m_cache;
    QPainterPath m_strip; // the bottom 3 points of the card's shape
    QSize m_stripSize;
    // Help texts of drawn parts (mark thumbnails, the screenshot count), found by position.
    std::vector<std::pair<QRectF, QString>> m_tips;
    void updateTick();
};

} // namespace Pemblit
