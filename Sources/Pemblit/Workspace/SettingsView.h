#pragma once

#include "Pemblit/Views/DismissibleModal.h"

#include <QPointer>

#include <functional>

namespace Pemblit {

class AppModel;
class PaintedButton;
class PetPicker;
class ServiceKeyRow;
class SwitchRow;
class TalkShortcutRow;

// The settings sheet: pet, push-to-talk shortcut, floating pet, edit previews and usage data.
// Every control reads the model and writes through its setter; a recording in progress ends
// with the sheet.
class SettingsView : public DismissibleModal {
    Q_OBJECT
public:
    static constexpr double sheetWidth = 510;
    SettingsView(AppModel& model, std::function<void()> dismiss, QWidget* parent = nullptr);
    ~SettingsView() override;

    // True while the pet stays on screen; writing v sets "only during talk" to !v.
    struct Binding {
        std::function<bool()> get;
        std::function<void(bool)> set;
    };
    static Binding keepPetOnScreen(AppModel& model);

    PaintedButton* closeButton() const { return m_close; }
    PetPicker* petPicker() const { return m_picker; }
    TalkShortcutRow* shortcutRow() const { return m_shortcut; }
    SwitchRow* keepPetSwitch() const { return m_keepPet; }
    SwitchRow* reviewSwitch() const { return m_review; }
    SwitchRow* usageSwitch() const { return m_usage; }
    ServiceKeyRow* keyRow() const { return m_key; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* build(AppModel& model, const std::function<void()>& dismiss);
    void endRecording();
    QPointer<AppModel> m_model;
    PaintedButton* m_close = nullptr;
    PetPicker* m_picker = nullptr;
    TalkShortcutRow* m_shortcut = nullptr;
    SwitchRow* m_keepPet = nullptr;
    SwitchRow* m_review = nullptr;
    SwitchRow* m_usage = nullptr;
    ServiceKeyRow* m_key = nullptr;
};

} // namespace Pemblit
