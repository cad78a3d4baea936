#pragma once

#include "Pemblit/RecordingShortcut/ShortcutRecorder.h"

#include <QObject>
#include <map>

namespace Pemblit {

// The application's key monitor while a shortcut is recorded: install it on the application
// object. Key presses are swallowed (repeats too); modifier changes pass on. Keys are read by their
// X keycode, so the chord is the same whatever the layout.
class ShortcutRecorderFilter : public QObject {
    Q_OBJECT
public:
    explicit ShortcutRecorderFilter(QObject* parent = nullptr);

    const ShortcutRecorder& recorder() const { return m_recorder; }

signals:
    void modifiersChanged(Pemblit::TalkShortcut::Modifiers held);
    void recorded(Pemblit::TalkShortcut shortcut);
    void canceled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finish(const ShortcutRecorder::Outcome& outcome);

    ShortcutRecorder m_recorder;
    std::map<quint32, int> m_heldModifierKeys; // X keycode → modifier bit
    bool m_done = false;
};

} // namespace Pemblit
