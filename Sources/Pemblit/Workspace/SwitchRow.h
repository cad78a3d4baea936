#pragma once

#include <QAbstractButton>

#include <functional>

namespace Pemblit {

// A settings switch: its label across the row and the switch at the trailing edge, tinted with
// the accent. It shows what `read` gives and hands a click to `write`; it never flips itself.
class SwitchRow : public QAbstractButton {
    Q_OBJECT
public:
    SwitchRow(const QString& label, std::function<bool()> read, std::function<void(bool)> write,
              QWidget* parent = nullptr);
    bool isOn() const { return m_read(); }
    QString accessibleValue() const { return isOn() ? QStringLiteral("On") : QStringLiteral("Off"); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    std::function<bool()> m_read;
    std::function<void(bool)> m_write;
};

} // namespace Pemblit
