#pragma once

#include "Pemblit/State/AgentChoice.h"
#include "Pemblit/State/FileChange.h"
#include "Pemblit/State/PendingReview.h"
#include "Pemblit/State/StatusTint.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Pemblit {

// One edit task as the helper publishes it; identified by `id`.
struct PetTask {
    std::string id;
    std::string title;
    std::optional<std::string> instruction;
    std::string status; // "pending", "queued", "editing", "verifying", "done", "failed", … kept as sent
    std::optional<std::string> source;
    std::optional<std::string> sourceKind; // "pushToTalk" or "transcript"
    std::optional<std::string> result;
    std::optional<std::string> resultTitle;
    std::optional<std::string> previewTitle;
    std::optional<std::string> diff;
    std::optional<int64_t> references;
    std::optional<bool> hasPrompt;
    std::optional<std::string> outcome; // "applied", "noChange", "needsInput"
    std::optional<std::vector<std::string>> changedFiles;
    std::optional<double> createdAt;
    std::optional<std::string> projectId;
    std::optional<AgentChoice> agent;
    std::optional<double> startedAt;
    std::optional<double> finishedAt;
    std::optional<double> appliedAt;
    std::optional<std::map<std::string, double>> latency;
    std::optional<double> sendsAt;
    std::optional<PendingReview> review;
    std::optional<bool> paused;
    std::optional<double> sendsIn;

    static PetTask decode(const pemblit::JSValue& value);
    pemblit::JSValue toJSON() const;

    // The title on the pet's card: the spoken request's preview title ("Processing…" until it
    // arrives), else the result title, else the title.
    std::string petTitle() const;
    // `petTitle` while the task is open, the result title (or title) once it is finished.
    std::string displayTitle() const;
    std::string statusTitle() const;
    // A symbol name the views draw their own icon for.
    std::string statusIcon() const;
    StatusTint statusTint() const;
    // The diff split per file, completed with the files only "changedFiles" lists.
    std::vector<FileChange> fileChanges() const;

    bool isOpen() const { return status == "pending" || status == "queued" || status == "editing"; }
    bool operator==(const PetTask&) const = default;
};

} // namespace Pemblit
