#include "Pemblit/App/WorkspaceWindow.h"

#include <QCloseEvent>

namespace Pemblit {

WorkspaceWindow::WorkspaceWindow(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Pemblit"));
    setObjectName(QStringLiteral("PemblitWorkspace"));
    setMinimumSize(minimumContentSize);
    resize(initialContentSize);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAutoFillBackground(true);
}

void WorkspaceWindow::setWorkspace(QWidget* view)
{
    setCentralWidget(view);
}

void WorkspaceWindow::setBackground(const QColor& color)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, color);
    setPalette(palette);
}

void WorkspaceWindow::closeEvent(QCloseEvent* event)
{
    emit closing();
    event->accept(); // hides; the object stays for "Open Pemblit"
}

void WorkspaceWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        emit minimised();
}

} // namespace Pemblit
