// Setters that change a setting and save it at once, and the recording of a new shortcut.

#include "Pemblit/Core/AppModel.h"
#include "Pemblit/RecordingShortcut/RecordingShortcut.h"
#include "Pemblit/RecordingShortcut/ShortcutRecorderFilter.h"
#include "Pemblit/Telemetry/NoTelemetry.h"
#include "Pemblit/Telemetry/Telemetry.h"
#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Theme/Theme.h"
#include "Pemblit/Theme/ThemeStore.h"

#include <QCoreApplication>

namespace Pemblit {

// Applies a changed setting to the running model, tells observers, and outside demo mode stores it
// through saveSetting. A failed save shows an error but does not take back the value already in
// use, so the two can differ until a later save succeeds. recordTalkShortcut listens for a new
// shortcut through an event filter on the whole application, and a recorded one ends in
// setTalkShortcut, which applies and saves it.
void AppModel::saveSetting(const std::function<void(SavedSettings&)>& change, const char* failureText)
{
    // The change is made on a copy that is kept only after a successful save, so a value that
    // failed to save is not carried along when another setting is saved later.
    SavedSettings copy = m_savedSettings;
    change(copy);
    try {
        m_settings.save(copy);
        m_savedSettings = copy;
    } catch (const SettingsError&) {
        setLocalError(failureText);
    }
}

void AppModel::setPet(Moppetry::BotAvatarType pet)
{
    Theme theme = Theme::of(pet);
    // Taken from the theme and not from the argument, so the palette, the model and the saved
    // value agree on one pet.
    m_pet = theme.pet;
    Palette::store().setTheme(theme);
    publish(&AppModel::petChanged);
    if (m_demo)
        return;
    std::string raw(Moppetry::rawValue(m_pet));
    m_usage->capture("pet_changed", {{"pet", raw}});
    saveSetting([&](SavedSettings& s) { s.pet = raw; },
                "Could not save your pet choice. Check that Pemblit can write its settings.");
}

void AppModel::setReviewEdits(bool on)
{
    m_reviewEdits = on;
    publish(&AppModel::reviewEditsChanged);
    if (m_demo)
        return;
    send(pemblit::JSObject{{"type", "setReview"}, {"on", on}});
    saveSetting([&](SavedSettings& s) { s.reviewEdits = on; },
                "Could not save the review setting. Check that Pemblit can write its settings.");
}

void AppModel::setShareUsage(bool on)
{
    m_shareUsage = on;
    publish(&AppModel::shareUsageChanged);
    if (m_demo)
        return;
    if (on) {
        startTelemetry();
    } else {
        // Stopped before the pointer is released; m_telemetry may be empty here if nothing was
        // running.
        if (m_telemetry)
            m_telemetry->stop();
        m_telemetry.reset();
        // An injected setup keeps its own sink. Otherwise NoTelemetry takes over as the sink for
        // later usage events.
        if (!m_telemetryInjected)
            m_usage->setSink(std::make_shared<NoTelemetry>());
    }
    saveSetting([&](SavedSettings& s) { s.shareUsage = on; },
                "Could not save the usage data setting. Check that Pemblit can write its settings.");
}

void AppModel::setTalkShortcut(const TalkShortcut& shortcut)
{
    m_talkShortcut = shortcut;
    publish(&AppModel::talkShortcutChanged);
    if (m_demo)
        return;
    // Takes effect before the save, so the new shortcut is in use even if it could not be stored.
    RecordingShortcut::setShortcut(shortcut);
    saveSetting(
        [&](SavedSettings& s) {
            // The default is stored as an unset value, so a shortcut written here differs from the
            // default.
            if (shortcut == TalkShortcut::defaultShortcut())
                s.pushToTalk.reset();
            else
                s.pushToTalk = shortcut;
        },
        "Could not save the push-to-talk shortcut. Check that Pemblit can write its settings.");
}

void AppModel::setPetOnlyDuringTalk(bool on)
{
    m_petOnlyDuringTalk = on;
    publish(&AppModel::petOnlyDuringTalkChanged);
    if (m_demo)
        return;
    saveSetting([&](SavedSettings& s) { s.petOnlyDuringTalk = on; },
                "Could not save the floating pet setting. Check that Pemblit can write its settings.");
}

void AppModel::setServiceKey(const std::string& key)
{
    if (m_demo)
        return;
    m_key = key;
    if (!key.empty())
        send(pemblit::JSObject{{"type", "setKey"}, {"key", key}});
    saveSetting(
        [&](SavedSettings& s) {
            // An empty key unsets the saved field, so an empty string is not stored as a key.
            if (key.empty())
                s.apiKey.reset();
            else
                s.apiKey = key;
        },
        "Could not save the OpenAI key. Check that Pemblit can write its settings.");
}

// Starts or ends the recording of a shortcut. Both directions clear the collected modifiers and
// remove the old filter first, so at most one filter is installed at a time.
void AppModel::recordTalkShortcut(bool on)
{
    // A repeated call must not wipe the modifiers of a recording under way.
    if (m_recordingTalkShortcut == on)
        return;
    m_recordingTalkShortcut = on;
    m_recordingModifiers = {};
    m_recordedModifiers = {};
    publish(&AppModel::recordingTalkShortcutChanged);
    publish(&AppModel::recordingModifiersChanged);
    RecordingShortcut::setPaused(on);
    RecordingShortcut::setShortcut(RecordingShortcut::shortcut());
    if (m_recorder) {
        QCoreApplication::instance()->removeEventFilter(m_recorder);
        // The filter may be the sender of the signal that led here, so it is deleted later, once
        // its own handler has returned.
        m_recorder->deleteLater();
        m_recorder = nullptr;
    }
    // Demo mode shows the recording state but installs no filter, so no keys are picked up.
    if (!on || m_demo)
        return;
    // The model is the parent, so a filter still in place is deleted along with it.
    auto* filter = new ShortcutRecorderFilter(this);
    QCoreApplication::instance()->installEventFilter(filter);
    m_recorder = filter;
    connect(filter, &ShortcutRecorderFilter::modifiersChanged, this, [this](TalkShortcut::Modifiers held) {
        m_recordingModifiers = held;
        // The first field holds what is down now, the second gathers what has been down since the
        // start: Ctrl pressed and released, then Shift, leaves Shift in one and both in the other.
        m_recordedModifiers |= held;
        publish(&AppModel::recordingModifiersChanged);
    });
    connect(filter, &ShortcutRecorderFilter::recorded, this, [this](TalkShortcut shortcut) {
        // Recording ends first, which lifts the pause and removes the filter, and only then is the
        // new shortcut applied and saved. It arrives by value, so it outlasts the filter.
        recordTalkShortcut(false);
        setTalkShortcut(shortcut);
    });
    connect(filter, &ShortcutRecorderFilter::canceled, this, [this] { recordTalkShortcut(false); });
}

} // namespace Pemblit
