#pragma once

#include <QWidget>

namespace Pemblit {

// The caption above a group of rows: the title in capitals, 10 points, tracked 1.1.
class SectionLabel : public QWidget {
    Q_OBJECT
public:
    explicit SectionLabel(const QString& title, QWidget* parent = nullptr);

    // The text as shown.
    QString shownText() const { return m_title.toUpper(); }
    static QFont captionFont();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
};

} // namespace Pemblit
