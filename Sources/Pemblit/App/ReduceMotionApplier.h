#pragma once

#include <QObject>

class QWidget;

namespace Pemblit {

// Hands the reduce-motion setting to every avatar, voice orb and voice glow of the application,
// those made later included (they get it as they are first shown).
class ReduceMotionApplier : public QObject {
    Q_OBJECT
public:
    explicit ReduceMotionApplier(QObject* parent = nullptr);
    ~ReduceMotionApplier() override;

    bool reduce() const { return m_reduce; }
    void setReduce(bool reduce);
    static void apply(QWidget* widget, bool reduce);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_reduce = false;
};

} // namespace Pemblit
