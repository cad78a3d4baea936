/*
 * Builds two fixed, pending tasks by value, so a caller can change its own pair without affecting
 * a later call. One local function fills in what both share, and the fields it does not set stay
 * as PetTask constructs them.
 */
#include "Pemblit/Core/DemoReviewEdits.h"

namespace Pemblit {

namespace {

PetTask pendingEdit(const char* id, const char* title, const char* previewTitle, const char* source, double createdAt)
{
    PetTask t;
    t.id = id;
    t.title = title;
    t.previewTitle = std::string(previewTitle);
    t.source = std::string(source);
    t.sourceKind = "pushToTalk";
    t.status = "pending";
    t.projectId = "web";
    t.createdAt = createdAt;
    return t;
}

} // namespace

std::array<PetTask, 2> demoReviewEdits()
{
    return {pendingEdit("review1", "Make this button a softer green", "Soften the button and match the title",
                        "Make this button a softer green, and give this title the same green.", 100),
            pendingEdit("review2", "Tighten the space under the headline", "Tighten the space under the headline",
                        "Tighten up the space under the headline a bit.", 200)};
}

} // namespace Pemblit
