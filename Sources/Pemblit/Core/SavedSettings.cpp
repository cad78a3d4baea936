/*
 * Turns the text of the settings file into a SavedSettings and back. Decoding parses the text once
 * and then takes the members one at a time, so damage to one stays with that one, while encoding
 * writes whatever is set. Both directions spell the same keys: a key changed on one side alone
 * would lose its value at the next load.
 */
#include "Pemblit/Core/SavedSettings.h"

#include "Pemblit/State/RecordReader.h"
#include "Pemblit/State/SetPresent.h"
#include "PemblitCore/JS/JSON.h"

namespace Pemblit {

SavedSettings SavedSettings::decode(std::string_view json, std::vector<std::string>* unreadable)
{
    // Stands outside the guarded reads below, so text that does not parse throws to the caller
    // instead of passing for empty settings.
    const pemblit::JSValue value = RecordReader::parse(json);
    RecordReader r(value, "settings");
    // One wrongly typed member must not cost the others: it alone reads as absent.
    auto read = [&](const char* key, auto reader) -> decltype(reader()) {
        try {
            return reader();
        } catch (const DecodeError&) {
            if (unreadable)
                unreadable->push_back(key);
            return std::nullopt;
        }
    };
    SavedSettings s;
    s.apiKey = read("apiKey", [&] { return r.optionalText("apiKey"); });
    s.project = read("project", [&] { return r.optionalRecord<ProjectConfig>("project"); });
    s.pet = read("pet", [&] { return r.optionalText("pet"); });
    s.theme = read("theme", [&] { return r.optionalText("theme"); });
    s.reviewEdits = read("reviewEdits", [&] { return r.optionalFlag("reviewEdits"); });
    // Sharing is on only when the file says so: an unreadable value is a "no", not "never chose".
    s.shareUsage = read("shareUsage", [&] { return r.optionalFlag("shareUsage"); });
    // With "shareUsage":"yes" the flag read fails but the key is present, so the result is false;
    // without the key it stays unset.
    if (!s.shareUsage && r.present("shareUsage"))
        s.shareUsage = false;
    if (const pemblit::JSValue* shortcut = r.present("pushToTalk"))
        s.pushToTalk = TalkShortcut::fromJSON(*shortcut);
    s.petOnlyDuringTalk = read("petOnlyDuringTalk", [&] { return r.optionalFlag("petOnlyDuringTalk"); });
    s.onboarded = read("onboarded", [&] { return r.optionalFlag("onboarded"); });
    return s;
}

std::string SavedSettings::encode() const
{
    // The order of these calls is the order of keys in the file, which the settings tests compare
    // as exact text.
    pemblit::JSObject o;
    setPresent(o, "apiKey", apiKey);
    setPresent(o, "project", project);
    setPresent(o, "pet", pet);
    setPresent(o, "theme", theme);
    setPresent(o, "reviewEdits", reviewEdits);
    setPresent(o, "shareUsage", shareUsage);
    setPresent(o, "pushToTalk", pushToTalk);
    setPresent(o, "petOnlyDuringTalk", petOnlyDuringTalk);
    setPresent(o, "onboarded", onboarded);
    return pemblit::JSON::stringifyUTF8(o);
}

} // namespace Pemblit
