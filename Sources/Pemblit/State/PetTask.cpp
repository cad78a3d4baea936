/*
 * Decodes an edit task, writes it back as JSON and derives what the views show for it. Titles,
 * icon and tint are worked out from status, outcome and appliedAt at each call, so nothing derived
 * can go stale. fileChanges() cuts the diff at its git headers, lets pathOfPiece() name each
 * piece, and then adds the changed files the diff does not cover. The pieces are views into one
 * local string until they are copied into the result.
 */
#include "Pemblit/State/PetTask.h"

#include "Pemblit/State/ModelOption.h"
#include "Pemblit/State/NameLabels.h"
#include "Pemblit/State/RecordReader.h"
#include "Pemblit/State/SetPresent.h"

#include <string_view>

namespace Pemblit {

PetTask PetTask::decode(const pemblit::JSValue& value)
{
    // In the order this reads them.
    static const RecordKeys taskKeys{"id", "title", "instruction", "status", "source", "sourceKind", "result",
                                     "resultTitle", "previewTitle", "diff", "references", "hasPrompt", "outcome",
                                     "changedFiles", "createdAt", "projectId", "agent", "startedAt", "finishedAt",
                                     "appliedAt", "latency", "sendsAt", "review", "paused", "sendsIn"};
    RecordReader r(value, "task", taskKeys);
    // id, title and status are the only fields read without an optional form; a new field needs
    // its key above, a read here and a line in toJSON().
    PetTask t;
    t.id = r.text("id");
    t.title = r.text("title");
    t.instruction = r.optionalText("instruction");
    t.status = r.text("status");
    t.source = r.optionalText("source");
    t.sourceKind = r.optionalText("sourceKind");
    t.result = r.optionalText("result");
    t.resultTitle = r.optionalText("resultTitle");
    t.previewTitle = r.optionalText("previewTitle");
    t.diff = r.optionalText("diff");
    t.references = r.optionalInteger("references");
    t.hasPrompt = r.optionalFlag("hasPrompt");
    t.outcome = r.optionalText("outcome");
    t.changedFiles = r.optionalTexts("changedFiles");
    t.createdAt = r.optionalNumber("createdAt");
    t.projectId = r.optionalText("projectId");
    t.agent = r.optionalRecord<AgentChoice>("agent");
    t.startedAt = r.optionalNumber("startedAt");
    t.finishedAt = r.optionalNumber("finishedAt");
    t.appliedAt = r.optionalNumber("appliedAt");
    t.latency = r.optionalNumberMap("latency");
    t.sendsAt = r.optionalNumber("sendsAt");
    t.review = r.optionalRecord<PendingReview>("review");
    t.paused = r.optionalFlag("paused");
    t.sendsIn = r.optionalNumber("sendsIn");
    return t;
}

pemblit::JSValue PetTask::toJSON() const
{
    pemblit::JSObject o;
    o.set("id", id);
    o.set("title", title);
    setPresent(o, "instruction", instruction);
    o.set("status", status);
    setPresent(o, "source", source);
    setPresent(o, "sourceKind", sourceKind);
    setPresent(o, "result", result);
    setPresent(o, "resultTitle", resultTitle);
    setPresent(o, "previewTitle", previewTitle);
    setPresent(o, "diff", diff);
    setPresent(o, "references", references);
    setPresent(o, "hasPrompt", hasPrompt);
    setPresent(o, "outcome", outcome);
    setPresent(o, "changedFiles", changedFiles);
    setPresent(o, "createdAt", createdAt);
    setPresent(o, "projectId", projectId);
    setPresent(o, "agent", agent);
    setPresent(o, "startedAt", startedAt);
    setPresent(o, "finishedAt", finishedAt);
    setPresent(o, "appliedAt", appliedAt);
    setPresent(o, "latency", latency);
    setPresent(o, "sendsAt", sendsAt);
    setPresent(o, "review", review);
    setPresent(o, "paused", paused);
    setPresent(o, "sendsIn", sendsIn);
    return o;
}

std::string PetTask::petTitle() const
{
    // A spoken request shows only its preview title here, even when a result title is already
    // present; displayTitle() switches to the result title once the task is no longer open.
    if (sourceKind && *sourceKind == "pushToTalk")
        return previewTitle.value_or("Processing…");
    return resultTitle.value_or(title);
}

std::string PetTask::displayTitle() const
{
    if (isOpen())
        return petTitle();
    return resultTitle.value_or(title);
}

std::string PetTask::statusTitle() const
{
    // "editing" covers two stages: appliedAt tells whether the change is already in place.
    if (status == "editing")
        return appliedAt ? "Applied" : "Editing";
    if (status == "done")
        return outcome && *outcome == "noChange" ? "No changes" : "Applied";
    const NameLabels labels{
        {"queued", "Queued"}, {"pending", "Pending"}, {"interrupted", "Stopped"}, {"failed", "Needs attention"}};
    if (std::optional<std::string> label = labelOf(labels, status))
        return *label;
    // Statuses outside the table still get a readable label: "verifying" becomes "Verifying".
    return capitalized(status);
}

std::string PetTask::statusIcon() const
{
    // A "done" task with outcome "noChange" gets the checkmark too; only its title and tint tell
    // it apart.
    if ((status == "editing" && appliedAt) || status == "done")
        return "checkmark.circle.fill";
    if (status == "failed")
        return "exclamationmark.circle";
    return "circle.dotted";
}

StatusTint PetTask::statusTint() const
{
    // Applied or not, an "editing" task keeps the accent tint, so the colour does not change when
    // appliedAt arrives.
    if (status == "editing")
        return StatusTint::accent;
    if (status == "done")
        return outcome && *outcome == "noChange" ? StatusTint::secondary : StatusTint::accent;
    if (status == "failed")
        return StatusTint::error;
    return StatusTint::secondary;
}

namespace {

bool isLineBreak(char c) { return c == '\n' || c == '\r'; }
bool isSpaceOrBreak(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Returns a narrower view of the same characters without copying, so the text behind `s` must
// outlive the result.
template <class Pred> std::string_view trimmed(std::string_view s, Pred drop)
{
    while (!s.empty() && drop(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && drop(s.back()))
        s.remove_suffix(1);
    return s;
}

// Gives one view more than there are separators, so the result is never empty: "a\n" split at "\n"
// gives "a" and "". The separator must not be empty, or the search would never move on.
std::vector<std::string_view> split(std::string_view text, std::string_view separator)
{
    std::vector<std::string_view> out;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            out.push_back(text.substr(start));
            return out;
        }
        out.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
}

// Finds the path in a piece's header lines, trying the new name, then the old one, then the first
// line.
std::string pathOfPiece(const std::vector<std::string_view>& lines, size_t hunkStart)
{
    auto search = [&](std::string_view marker) -> std::optional<std::string> {
        std::string devNull = std::string(marker) + "/dev/null";
        // Stops before the first hunk, since a removed line that begins with "-- " shows up there
        // as "--- " and would pass for a header.
        for (size_t i = 0; i < hunkStart; ++i) {
            std::string_view line = lines[i];
            // Six characters are the marker and the "a/" or "b/" prefix: "+++ b/src/a.ts" gives
            // "src/a.ts".
            if (line.starts_with(marker) && line != devNull)
                return std::string(line.size() > 6 ? line.substr(6) : std::string_view{});
        }
        return std::nullopt;
    };
    if (auto p = search("+++ "))
        return *p;
    // Reached for a deleted file, whose new name is /dev/null.
    if (auto p = search("--- "))
        return *p;
    // Without marker lines, as for a binary file, the first line is what followed "diff --git ":
    // "a/x.png b/x.png" gives "x.png".
    std::string_view first = lines.empty() ? std::string_view{} : lines[0];
    size_t at = first.rfind(" b/");
    if (at == std::string_view::npos)
        return std::string(first);
    return std::string(first.substr(at + 3));
}

} // namespace

std::vector<FileChange> PetTask::fileChanges() const
{
    static const std::vector<std::string> none;
    const std::vector<std::string>& known = changedFiles ? *changedFiles : none;
    // The added line break lets a header at the very start match the separator, which accepts
    // "diff --git " only at the start of a line. `text` must stay alive and unchanged while the
    // views from split() are in use.
    std::string text = "\n" + diff.value_or("");
    std::vector<std::string_view> pieces = split(text, "\ndiff --git ");

    std::vector<FileChange> out;
    std::string_view preamble = trimmed(pieces[0], isSpaceOrBreak);
    if (!preamble.empty())
        out.push_back(FileChange{"", std::string(preamble)});

    for (size_t p = 1; p < pieces.size(); ++p) {
        std::vector<std::string_view> lines = split(pieces[p], "\n");
        // lines.size() stands for "no hunk": pathOfPiece() then searches all the lines and the
        // body stays empty.
        size_t hunkStart = lines.size();
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].starts_with("@@")) {
                hunkStart = i;
                break;
            }
        }
        std::string path = pathOfPiece(lines, hunkStart);
        for (const std::string& file : known) {
            // Prefers the spelling in changedFiles: "app/src/a.ts" becomes "src/a.ts" if that is
            // listed. The added slash keeps "data.ts" from matching "a.ts".
            if (path == file || (path.size() > file.size() && path.ends_with("/" + file))) {
                path = file;
                break;
            }
        }
        std::string body;
        if (hunkStart < lines.size()) {
            // The lines from the hunk start are one contiguous range of the piece.
            const char* begin = lines[hunkStart].data();
            const char* end = lines.back().data() + lines.back().size();
            // Drops only line breaks, so a last context line made of a single space survives.
            body = std::string(trimmed(std::string_view(begin, end - begin), isLineBreak));
        }
        out.push_back(FileChange{std::move(path), std::move(body)});
    }

    // Fixed before the loop appends, so each name is compared with the entries from the diff
    // alone. With a.ts in the diff and a.ts and b.ts listed, b.ts is added with an empty diff.
    size_t diffEnd = out.size();
    for (const std::string& file : known) {
        bool inDiff = false;
        for (size_t i = 0; i < diffEnd; ++i)
            inDiff = inDiff || out[i].path == file;
        if (!inDiff)
            out.push_back(FileChange{file, ""});
    }
    return out;
}

} // namespace Pemblit
