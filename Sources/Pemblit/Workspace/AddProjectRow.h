#pragma once

#include "Pemblit/Workspace/PaintedButton.h"

#include <optional>

namespace Pemblit {

// One row of the add-project list: a symbol, a title and, for a suggested folder, its short
// path and a "plus" that brightens while the pointer is over the row.
class AddProjectRow : public PaintedButton {
    Q_OBJECT
public:
    AddProjectRow(QString icon, QString title, std::optional<QString> path, std::function<void()> action,
                  QWidget* parent = nullptr);
    const QString& title() const { return m_title; }
    const std::optional<QString>& path() const { return m_path; }

private:
    void draw(QPainter& p, const QRectF& r, bool hovering) const;
    QString m_icon;
    QString m_title;
    std::optional<QString> m_path;
};

} // namespace Pemblit
