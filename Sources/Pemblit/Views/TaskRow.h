#pragma once

#include "Pemblit/State/PetTask.h"
#include "Pemblit/Views/PaintCache.h"

#include <QAbstractButton>

#include <functional>
#include <optional>

namespace Pemblit {

// The summary row of one edit: status mark, title (and reference count), status badge. Full
// size in the workspace's list, compact as a card on the pet panel. A click anywhere runs `open`.
class TaskRow : public QAbstractButton {
    Q_OBJECT
public:
    TaskRow(PetTask task, std::optional<std::string> title, bool compact, std::function<void()> open,
            QWidget* parent = nullptr);

    const PetTask& task() const { return m_task; }
    void setTask(PetTask task, std::optional<std::string> title);

    bool activelyEditing() const { return m_task.status == "editing" && !m_task.appliedAt; }
    QString rowTitle() const;
    // The badge's weight: semibold while in flight without a change yet, and for failures.
    bool badgeBold() const;
    QColor markColor() const;
    QColor outlineColor() const;
    // "N visual reference(s)", empty when no count is shown.
    QString referenceHelp() const;

    bool hasHeightForWidth() const override { return !m_compact; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    bool event(QEvent* event) override;

private:
    void placeMark();
    void paintRow(QPainter& painter);
    double padding() const { return m_compact ? 10 : 14; }

    PetTask m_task;
    std::optional<std::string> m_title;
    bool m_compact;
    QWidget* m_working = nullptr;
    std::optional<QString> m_key; // what the drawing depends on, made at the first paint after a change
    bool m_set = false; // setTask has run once
    PaintCache m_cache;
    QRectF m_referenceArea; // where the reference count is drawn, for its help text
};

} // namespace Pemblit
