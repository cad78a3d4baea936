#pragma once

#include "Pemblit/State/PromptImage.h"

#include <QWidget>

class QAbstractButton;
class QLabel;

namespace Pemblit {

class PictureButton;

// One numbered image of the prompt grid with its caption.
class PromptImageTile : public QWidget {
    Q_OBJECT
public:
    PromptImageTile(PromptImage image, int number, QWidget* parent = nullptr);

    const PromptImage& image() const { return m_image; }
    int number() const { return m_number; }
    PictureButton* picture() const { return m_picture; }
    QLabel* caption() const { return m_caption; }

signals:
    void refused(const QString& message);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PromptImage m_image;
    int m_number;
    PictureButton* m_picture;
    QLabel* m_caption;
};

} // namespace Pemblit
