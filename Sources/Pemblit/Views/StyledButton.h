#pragma once

#include "Pemblit/Views/ButtonLook.h"

#include <QAbstractButton>

#include <functional>

namespace Pemblit {

// A push button dressed by one of the capsule styles; an optional symbol leads its text.
class StyledButton : public QAbstractButton {
    Q_OBJECT
public:
    using Style = std::function<ButtonLook(bool pressed, bool enabled)>;

    StyledButton(const QString& text, Style style, QWidget* parent = nullptr, const QString& symbol = {});

    void setStyle(Style style);
    void setSymbol(const QString& symbol);
    // Where the label sits across the button (leading unless set).
    void setLabelAlignment(Qt::Alignment horizontal);
    ButtonLook currentLook() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    Style m_style;
    QString m_symbol;
    Qt::Alignment m_alignment = Qt::AlignLeft;
};

} // namespace Pemblit
