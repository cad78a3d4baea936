#pragma once

#include "Pemblit/State/PromptImage.h"
#include "Pemblit/Views/PictureTile.h"

class QLabel;

namespace Pemblit {

// One numbered image of the prompt grid with its caption.
class PromptImageTile : public PictureTile {
    Q_OBJECT
public:
    PromptImageTile(PromptImage image, int number, QWidget* parent = nullptr);

    const PromptImage& image() const { return m_image; }
    int number() const { return m_number; }
    QLabel* caption() const { return m_caption; }

private:
    PromptImage m_image;
    int m_number;
    QLabel* m_caption;
};

} // namespace Pemblit
