#pragma once

#include <QLineEdit>

namespace Pemblit {

// A read-only one-line command: cut in the middle while it does not fit, shown whole (scrolling)
// while the person selects in it. Selecting and copying always give the whole command.
class CommandField : public QLineEdit {
    Q_OBJECT
public:
    explicit CommandField(QWidget* parent = nullptr);
    // The text as drawn while not being selected in.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF textRect() const;
    bool showsWhole() const;
};

} // namespace Pemblit
