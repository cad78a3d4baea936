#pragma once

// SessionStore: the paths of the helper's state file "session.json" in its data folder, the
// load that turns the file into a SessionState (converting the older multi-session layout),
// the copies it makes of files it cannot use unchanged, and the texts and tests that the load
// and the engine share. Runs on the helper's loop; the file calls block it while they run.
// The engine alone writes the file.

#include "PemblitCore/Engine/Shell/HelperFiles.h"
#include "PemblitCore/Saving/FileError.h"
#include "PemblitCore/Saving/SessionState.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace pemblit {

class SessionStore {
public:
    explicit SessionStore(JSString directory) : directory(std::move(directory)) {}

    JSString directory;

    // The folder joined with "session.json".
    JSString path() const;
    static JSString path(const JSString& directory);
    // "session.json.unsaved": where a run saves when the state file itself must be kept untouched.
    static JSString unsavedPath(const JSString& directory);
    // The copy of a multi-session file made before its first conversion.
    JSString backupPath() const;
    // "session.json.corrupt-<now>", and "-<attempt>" from the second attempt on.
    JSString corruptBackupPath(int attempt) const;

    // The load. Fills the state (a fresh one holding the engine's config) from the file; a
    // missing file leaves it as it is. Never throws: failures end in the state's `error`.
    void migrate(SessionState& state, HelperFiles* files) const;
    // The conversion of the file's bytes into the state. Calls `backUp` when it has to repair
    // the content; throws (JSError, the JSON syntax error) and stops where it is when the bytes
    // are no usable session.
    void migrate(const std::vector<uint8_t>& bytes, SessionState& state, HelperFiles* files,
                 const std::function<void()>& backUp) const;
    // Copies the file aside under the first free corrupt-copy name and notes the outcome.
    // Never throws; false when no copy could be made.
    bool backUpCorrupt(HelperFiles* files) const;

    static const JSString& loadFailed();
    static const JSString& backupFailed();
    static const JSString& retired();
    // The load failed and the file is kept as it is: nothing will be saved over it.
    static const JSString& loadFailedKept();

    // An object whose "id" and "cwd" are strings.
    static bool isProject(const JSValue& value);
    // "Stopping…" or "Stopping...", alone or followed by a new line.
    static bool isStopping(const JSString& text);
    // "Partial edits may remain." when the task changed files or has a diff, else "".
    static JSString partialEditsNotice(const JSValue& task);
    // The transcript's record of a failed copy: {"path", "error": {"name", "message", "code"}}.
    static JSObject copyFailure(const FileError& error, const JSString& from, const JSString& to);
};

} // namespace pemblit
