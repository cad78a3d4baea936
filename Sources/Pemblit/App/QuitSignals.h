#pragma once

#include <QObject>

class QSocketNotifier;

namespace Pemblit {

// SIGTERM, SIGINT and SIGHUP end the application the orderly way (through quit, so the model
// closes the helper), never in the middle of a write.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

private:
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace Pemblit
