#pragma once

// EngineRules: the small pure rules that several of the engine's files (and the line endpoint)
// share: how ids match, which agent a choice names, where a task's turn runs, which capture
// files and voice requests a record refers to, and how a key is kept out of an error text.
// They read records and nothing else; everything with state stays in Engine.

#include "PemblitCore/Engine/JSRef.h"
#include "PemblitCore/JS/JSPromise.h"
#include "PemblitCore/JS/JSValue.h"
#include "PemblitCore/Models/Context.h"

#include <vector>

namespace pemblit::EngineRules {

// Ids match by ===; an array or object id never names a record.
bool sameId(const JSValue& a, const JSValue& b);
// The agent choice (or a task's "agent") names Claude.
bool isClaude(const JSValue& choice);
// The folder a task's turn runs in: the one it was made for, else its project's.
JSString taskFolder(const JSRefPtr& task, const JSRefPtr& owner);
// The task's "contexts" as records; none when it has no list.
std::vector<Context> taskContexts(const JSRefPtr& task);

// The capture files ("imagePath", "framePath", "plainPath") of each context, in order.
std::vector<JSString> capturePaths(const std::vector<JSValue>& contexts);
std::vector<JSString> capturePaths(const std::vector<Context>& contexts);
// A task's: those of its contexts, then the "path" of each prompt image.
std::vector<JSString> capturePaths(const JSValue& task);
// The distinct request ids of the task's marks, in order of first appearance.
std::vector<JSValue> markRequests(const JSRefPtr& task);

// A Codex error that means the person is not signed in.
bool isCodexSignedOut(const JSValue& error);
// The text with every key-shaped run ("sk-" and key characters) replaced by "[redacted]".
JSString redacted(const JSString& text);

// A promise of nothing that settles when the given one does, with its error.
JSPromise<void> awaited(const JSPromise<JSRefPtr>& promise);
JSPromise<void> awaited(const JSPromise<void>& promise);

} // namespace pemblit::EngineRules
