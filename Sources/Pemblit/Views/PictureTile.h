#pragma once

#include <QWidget>

#include <optional>
#include <string>

class QVBoxLayout;

namespace Pemblit {

class PictureButton;

// A tile of the detail sheet: one capture picture at the top of a column on the window's
// background in continuous corners. Subclasses add to the column or paint over the tile.
class PictureTile : public QWidget {
    Q_OBJECT
public:
    PictureButton* picture() const { return m_picture; }

signals:
    void refused(const QString& message);

protected:
    PictureTile(std::optional<std::string> path, QString unavailable, bool boxed, QMargins margins, QWidget* parent);
    QVBoxLayout* column() const { return m_column; }
    void paintEvent(QPaintEvent* event) override;
    // Drawn over the tile's background.
    virtual void paintOver(QPainter&) {}

private:
    QVBoxLayout* m_column;
    PictureButton* m_picture;
};

} // namespace Pemblit
