/*
 * Works out the panel's contents, size and wording from the model, without touching a widget. For
 * size, the ordered tasks become card heights, which are summed up to a cut-off and added to the
 * pill and the undo strip. For wording, the error and listening rules are decided first, and the
 * status text and the talk button's visibility build on them. The one state kept between calls,
 * besides a font and its line height, is the last transcript's layout. PetOverlay's own layout
 * repeats some of this arithmetic, so the two must change together.
 */
#include "Pemblit/Core/AppModel.h"
#include "Pemblit/Views/PetOverlay.h"
#include "Pemblit/Views/ViewPaint.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace Pemblit {

// A cache of one entry, keyed by the whole text: a different text replaces it.
std::optional<std::pair<std::string, PetOverlay::Transcript>> PetOverlay::lastTranscript;
std::optional<double> PetOverlay::frozenFade;

const QFont& PetOverlay::transcriptFont()
{
    static const QFont font = ViewPaint::font(12);
    return font;
}

double PetOverlay::transcriptLineHeight()
{
    // Rounded up to a whole number, so heights built from it leave room for each line.
    static const double height = std::ceil(QFontMetricsF(transcriptFont()).lineSpacing());
    return height;
}

std::vector<PetTask> PetOverlay::stack(const AppModel& model)
{
    // Newest first by default; in review mode the reversal puts the newest card last, next to the
    // pill.
    std::vector<PetTask> tasks = model.state().petTasksNewestFirst(model.leavingEdits());
    if (model.reviewEdits())
        std::reverse(tasks.begin(), tasks.end());
    return tasks;
}

PetOverlay::Card PetOverlay::card(const PetTask& task)
{
    // A pending task with no review, or with a review without marks, gets the lower height.
    // rebuildCards() fixes each widget to this same height.
    if (task.status == "pending")
        return {task.review && !task.review->marks.empty() ? markedCardHeight : pendingCardHeight, true};
    return {rowCardHeight, false};
}

std::vector<PetOverlay::Card> PetOverlay::cards(const std::vector<PetTask>& tasks)
{
    std::vector<Card> out;
    out.reserve(tasks.size());
    for (const PetTask& t : tasks)
        out.push_back(card(t));
    return out;
}

// Height of the visible part of the list; the rest is reached by scrolling. Cards are visited
// newest first, and the sum stops at a finished card once four are counted and no pending card is
// still to come. Five finished cards give 4 × 54 + 3 × 7 = 237. If a pending card of 110 follows
// those five, all six count: 5 × 54 + 110 + 5 × 7 = 415.
double PetOverlay::stackHeight(const std::vector<Card>& cards, bool oldestFirst)
{
    // Pending cards not yet visited. While any remain the sum goes on, so that no pending card
    // falls outside the visible part.
    long pendingAhead = std::count_if(cards.begin(), cards.end(), [](const Card& c) { return c.pending; });
    int finished = 0;
    double total = 0;
    auto visit = [&](const Card& c) {
        if (c.pending) {
            --pendingAhead;
        } else {
            if (finished >= visibleFinished && pendingAhead == 0)
                return false;
            ++finished;
        }
        // The gap goes between cards only, not before the first.
        total += c.height + (total > 0 ? gap : 0);
        return true;
    };
    if (oldestFirst) {
        // Walked backwards, since here the newest card is last.
        for (auto it = cards.rbegin(); it != cards.rend(); ++it)
            if (!visit(*it))
                break;
    } else {
        for (const Card& c : cards)
            if (!visit(c))
                break;
    }
    return total;
}

// One finished card and a canceled task over a pill without transcript give 64 + (7 + 54) + (7 +
// 32) = 164, at the wide width. layoutParts() stacks the same parts with the same pill formula.
QSize PetOverlay::panelSize(const AppModel& model, int transcriptLines)
{
    const std::vector<Card> cs = cards(stack(model));
    std::vector<double> parts;
    if (!cs.empty())
        parts.push_back(stackHeight(cs, model.reviewEdits()));
    if (model.state().canceled)
        parts.push_back(undoHeight);
    const int width = parts.empty() ? narrowWidth : wideWidth;
    double height = transcriptLines <= 0 ? pillHeight : transcriptLineHeight() * transcriptLines + 56 + 14;
    for (double part : parts)
        height += gap + part;
    return {width, int(std::lround(height))};
}

int PetOverlay::measuredLines(const std::string& text, int enough)
{
    // Words break at spaces and, when one word alone is wider than the line, inside it, as the
    // pill draws them.
    QTextLayout layout(QString::fromStdString(text), transcriptFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A line takes in its text, and so gets its height, only when its width is set; this must
        // come before the height is read.
        line.setLineWidth(measureWidth);
        height += line.height() + line.leading();
        // The rules only ask whether a text fits: past `enough` lines the rest need not be laid out.
        if (height > (enough + 0.5) * transcriptLineHeight())
            break;
    }
    layout.endLayout();
    // Derived from the height, not by counting, with rounding to absorb small differences. When
    // the loop stops early the height is above `enough` + 0.5 lines, so the result is still
    // greater than `enough`.
    return int(std::lround(height / transcriptLineHeight()));
}

// A text that fits is returned unchanged; a shortened one is rebuilt from its words with single
// spaces after an ellipsis. A single word is never shortened, only its line count is capped.
PetOverlay::Transcript PetOverlay::transcript(const std::string& text)
{
    if (lastTranscript && lastTranscript->first == text)
        return lastTranscript->second;
    std::vector<std::string> words;
    {
        std::istringstream in(text);
        for (std::string w; in >> w;)
            words.push_back(w);
    }
    const std::string ellipsis = "\u2026";
    auto tail = [&](size_t from) {
        std::string out = ellipsis;
        for (size_t i = from; i < words.size(); ++i) {
            if (i > from)
                out += ' ';
            out += words[i];
        }
        return out;
    };
    std::string shown = text;
    if (words.size() >= 2) {
        const int whole = measuredLines(text, maxTranscriptLines + 1);
        if (whole > maxTranscriptLines) {
            // Binary search for the earliest word whose tail fits. Starting at 0 is pointless, as
            // the whole text is known not to fit; the last word is accepted untested if nothing
            // longer fits. With ten words, low 1 and high 9: 5 fits, 3 does not, 4 fits, so the
            // first four words are dropped.
            size_t low = 1, high = words.size() - 1;
            while (low < high) {
                const size_t middle = (low + high) / 2;
                if (measuredLines(tail(middle), maxTranscriptLines + 1) < maxTranscriptLines + 1)
                    high = middle;
                else
                    low = middle + 1;
            }
            shown = tail(low);
        }
    }
    Transcript result{shown, std::clamp(measuredLines(shown), 1, maxTranscriptLines)};
    lastTranscript = std::make_pair(text, result);
    return result;
}

namespace {

bool hasError(const AppModel& model) { return !model.localError().empty() || !model.state().error.empty(); }

} // namespace

// Needs an error, whereas listening() needs none to report connecting, so the two never apply
// together.
bool PetOverlay::showsError(const AppModel& model, bool editing)
{
    return model.petOnlyDuringTalk() && model.listeningState() == ListeningState::off && !editing &&
           !model.setup() && hasError(model);
}

// With the panel set to appear only during talk, an idle state with nothing else to show is
// reported as connecting, and status() then reads "Listening" instead of "Ready".
ListeningState PetOverlay::listening(const AppModel& model, bool editing)
{
    const ListeningState state = model.listeningState();
    if (state == ListeningState::off && !editing && model.gate().isOpen && !model.setup() && !hasError(model) &&
        model.petOnlyDuringTalk())
        return ListeningState::connecting;
    return state;
}

// The order is the priority: a closed gate hides even an error. Outside the only-during-talk mode
// an error does not change this text.
std::string PetOverlay::status(const AppModel& model, bool editing)
{
    if (!model.gate().isOpen)
        return "Allow recording";
    if (showsError(model, editing))
        return "Error";
    if (listening(model, editing) != ListeningState::off)
        return "Listening";
    if (editing)
        return "Making edits";
    if (std::optional<AgentSetup> setup = model.setup())
        return std::string("Set up ") + (setup->agent == "claude" ? "Claude" : "Codex");
    return "Ready";
}

bool PetOverlay::handsFree(const AppModel& model)
{
    // Uses the model's raw state, not the connecting value from listening(). Listening without a
    // voice request counts as hands-free.
    return model.listeningState() != ListeningState::off && !(model.voiceRequest() && model.voiceRequest()->pushToTalk);
}

bool PetOverlay::showsTalkButton(const AppModel& model, bool editing)
{
    return !model.petOnlyDuringTalk() || handsFree(model) || !model.gate().isOpen ||
           (model.setup() && model.listeningState() == ListeningState::off && !editing) || showsError(model, editing);
}

void PetOverlay::talk(AppModel& model)
{
    // Either a request or active listening makes the click a stop; only when both are absent can
    // it start.
    if (!model.voiceRequest() && !model.listening()) {
        if (model.gate().isOpen)
            model.startListening(false);
        else if (model.showWindow)
            model.showWindow();
        return;
    }
    model.stopListening();
}

double PetOverlay::statusWidth(int buttons)
{
    // 160 − (6 × (n − 1) + 40 × n) − 12 for one or two buttons; without any the label is 152 wide.
    if (buttons <= 0)
        return 152;
    // One button leaves 108, two leave 62.
    return 160 - (6.0 * (buttons - 1) + 40.0 * buttons) - 12;
}

} // namespace Pemblit
