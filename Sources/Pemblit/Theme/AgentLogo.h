#pragma once

#include "Pemblit/Theme/AgentLogoShape.h"

#include <QWidget>

class QPainter;

namespace Pemblit {

// A coding agent's small logo, filled with the foreground colour so that it reads like text.
class AgentLogo : public QWidget {
    Q_OBJECT
public:
    AgentLogo(QString agent, qreal size, QWidget* parent = nullptr);

    const QString& agent() const { return m_agent; }
    qreal logoSize() const { return m_size; }
    QSize sizeHint() const override;

    // "claude" exactly gives the Claude logo; any other agent the Codex one.
    static const QString& commands(const QString& agent);
    // Draws the logo of `agent` in a size × size square centred in `frame`.
    static void paint(QPainter& painter, const QString& agent, const QRectF& frame, qreal size, const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_agent;
    qreal m_size;
};

} // namespace Pemblit
