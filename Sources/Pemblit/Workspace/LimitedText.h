#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace Pemblit {

// Text wrapped at the widget's width to at most a number of whole lines, the last one cut with
// "…" when more would follow; lines stand apart by their font's line height plus `spacing`.
class LimitedText : public QWidget {
    Q_OBJECT
public:
    struct Layout {
        QStringList lines;
        double lineHeight = 0;
        double height = 0;
    };
    static Layout layout(const QString& text, const QFont& font, double width, int maxLines, double spacing);

    LimitedText(int maxLines, double spacing, QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return m_text; }
    void setTextFont(const QFont& font);
    const QFont& textFont() const { return m_font; }
    void setColor(const QColor& color);
    // The lines drawn at the current width.
    QStringList shownLines() const { return layout(m_text, m_font, width(), m_maxLines, m_spacing).lines; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_maxLines;
    double m_spacing;
    QString m_text;
    QFont m_font;
    QColor m_color;
};

} // namespace Pemblit
