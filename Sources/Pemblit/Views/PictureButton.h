#pragma once

#include <QAbstractButton>

#include <optional>
#include <string>

namespace Pemblit {

// A capture picture scaled to fit its frame on a surface box; until the picture has loaded
// (or when it cannot be) it shows `unavailable` instead and takes no clicks. A click hands the
// file to ImageOpener.
class PictureButton : public QAbstractButton {
    Q_OBJECT
public:
    PictureButton(std::optional<std::string> path, QString unavailable, bool boxed, QWidget* parent = nullptr);

    bool loaded() const;
    const QString& unavailableText() const { return m_unavailable; }
    QSize sizeHint() const override;

signals:
    void refused(const QString& message);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    std::optional<std::string> m_path;
    QString m_unavailable;
    bool m_boxed;
};

} // namespace Pemblit
