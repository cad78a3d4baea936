#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

namespace Pemblit {

// One running application per settings folder: a second launch asks the running one to bring
// its window forward and then ends. The socket lives in the user's runtime folder (0700). A plain
// local socket: a network module would load a dozen libraries before the first paint.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& settingsFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when another instance answered and was asked to show itself; this one should end.
    bool forwardToRunning();
    // Starts answering later launches; false when the socket cannot be made (then launches are
    // simply not forwarded).
    bool listen();

    const QString& socketPath() const { return m_path; }

signals:
    void showRequested();

private:
    void acceptPeers();

    QString m_path;
    int m_listener = -1;
    QSocketNotifier* m_accepting = nullptr;
};

} // namespace Pemblit
