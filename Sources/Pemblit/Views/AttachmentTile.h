#pragma once

#include "Pemblit/State/EditAttachment.h"

#include <QWidget>

class QLabel;

namespace Pemblit {

class PictureButton;

// One captured reference of an edit (an ink mark or a screenshot) in the attachments strip.
class AttachmentTile : public QWidget {
    Q_OBJECT
public:
    static constexpr int pictureWidth = 148;

    AttachmentTile(EditAttachment attachment, QString caption, QWidget* parent = nullptr);

    const EditAttachment& attachment() const { return m_attachment; }
    PictureButton* picture() const { return m_picture; }
    QString symbol() const { return m_attachment.isMark() ? QStringLiteral("pencil") : QStringLiteral("photo"); }
    const QString& captionText() const { return m_caption; }

signals:
    void refused(const QString& message);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    EditAttachment m_attachment;
    QString m_caption;
    PictureButton* m_picture;
};

} // namespace Pemblit
