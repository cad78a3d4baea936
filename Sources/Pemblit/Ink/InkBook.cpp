/*
 * Keeps the ink strokes drawn on the displays and decides when they are handed on and when they
 * fade. A stroke goes through begin, extend and end, where it may join the previous mark;
 * takeReady releases finished marks, and markCaptured allows their fading to start. Each request
 * has a state with a time, moved on by setPen, endThought, hold and settle, and rawOpacity reads
 * it to place the fade. Strokes drawn under the continuous key have no request until an open
 * thought claims them. The stroke in progress is the last one in the list.
 */
#include "Pemblit/Ink/InkBook.h"

#include "Pemblit/Ink/InkGeometry.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Pemblit {

namespace {

using Kind = InkRequest::Kind;

// Looks only at the first `before` strokes, so a caller can leave out the newest one. Gives 0 when
// the request has none there, which makes 1 the first number.
int highestNumber(const std::vector<InkStroke>& strokes, const QString& request, size_t before)
{
    int n = 0;
    for (size_t i = 0; i < before && i < strokes.size(); ++i)
        if (strokes[i].request == request)
            n = std::max(n, strokes[i].number);
    return n;
}

} // namespace

// The value is not clamped: it is above 1 before the fade starts and negative after it ends. A
// stroke ended at 10000 and captured at 10200, with no request entry, starts to fade at 15000, is
// at 0.5 at 15500 and reaches 0 at 16000.
double InkBook::rawOpacity(const InkStroke& stroke, double now) const
{
    if (!stroke.endedAt || !stroke.capturedAt)
        return 1;
    const double ended = *stroke.endedAt;
    double fade = ended + 5000;
    auto it = requests.constFind(stroke.request);
    if (it != requests.constEnd()) {
        const Request& r = *it;
        switch (r.kind) {
        // An undecided request keeps its strokes fully visible for 30000, then lets them fade.
        case Kind::waiting:
            if (now - r.time < 30000)
                return 1;
            fade = std::max(r.time + 30000, ended + 5000);
            break;
        case Kind::pending: fade = r.time; break;
        case Kind::committed: fade = r.time; break;
        // Unlike a committed one, a dropped request still leaves each stroke at least 5000 after
        // its end.
        case Kind::dropped: fade = std::max(r.time, ended + 5000); break;
        case Kind::canceled: fade = r.time; break;
        case Kind::drawing: return 1;
        }
    }
    // A stroke captured late starts its fade at the capture, so it does not vanish at once.
    fade = std::max(fade, *stroke.capturedAt);
    return 1 - (now - fade) / 1000;
}

double InkBook::opacity(const InkStroke& stroke, double now) const
{
    return std::clamp(rawOpacity(stroke, now), 0.0, 1.0);
}

std::optional<InkStroke> InkBook::setPen(const std::optional<QString>& key, double at)
{
    if (key == pen)
        return std::nullopt;
    // The stroke must end before the pen changes and before the old request begins to wait.
    std::optional<InkStroke> finished = end(at);
    if (pen) {
        auto it = requests.find(*pen);
        if (it != requests.end() && it->kind == Kind::drawing)
            *it = Request::waiting(at);
    }
    pen = key;
    if (key && *key != continuous)
        requests.insert(*key, Request::drawing());
    // Runs after the pen is set, since the new request has no strokes yet and would otherwise be
    // erased.
    removeFaded(at);
    return finished;
}

void InkBook::begin(QPointF point, uint32_t displayID, const QRectF& display, double at)
{
    if (!pen || inProgress())
        return;
    InkStroke s;
    s.id = QUuid::createUuid();
    s.request = *pen;
    // Every stroke starts as a mark of its own; end lowers the number if it joins the one before.
    s.number = highestNumber(strokes, *pen, strokes.size()) + 1;
    s.displayID = displayID;
    s.display = display;
    s.points = {point};
    s.startedAt = at;
    strokes.push_back(std::move(s));
}

void InkBook::extend(QPointF point)
{
    if (!inProgress())
        return;
    InkStroke& s = strokes.back();
    // Contains with the far edges included: a point on the display's last row still counts.
    const QRectF& d = s.display;
    if (point.x() < d.left() || point.x() > d.right() || point.y() < d.top() || point.y() > d.bottom())
        return;
    // Measured from the last kept point, so slow movement adds up: three steps of 0.4 in one
    // direction give 1.2, and the third is kept.
    const QPointF delta = point - s.points.back();
    if (std::hypot(delta.x(), delta.y()) < 1)
        return;
    s.points.push_back(point);
}

std::optional<InkStroke> InkBook::end(double at)
{
    if (!inProgress())
        return std::nullopt;
    // Too short to be a mark, such as a mere tap, so it is removed.
    if (InkGeometry::length(strokes.back().points) < 4) {
        strokes.pop_back();
        return std::nullopt;
    }
    const size_t index = strokes.size() - 1;
    InkStroke& s = strokes[index];
    s.endedAt = at;
    // The new stroke itself is left out, so n is the previous mark of this request, or 0 when
    // there is none.
    const int n = highestNumber(strokes, s.request, index);
    if (n == 0)
        return s;
    std::vector<const InkStroke*> group;
    for (size_t i = 0; i < index; ++i)
        if (strokes[i].request == s.request && strokes[i].number == n)
            group.push_back(&strokes[i]);
    bool joins = true;
    double latest = 0;
    bool anyEnded = false;
    InkPoints groupPoints;
    for (const InkStroke* g : group) {
        // A mark already handed on cannot grow, and a mark does not span displays.
        if (g->released || g->displayID != s.displayID)
            joins = false;
        if (g->endedAt) {
            latest = anyEnded ? std::max(latest, *g->endedAt) : *g->endedAt;
            anyEnded = true;
        }
        groupPoints.insert(groupPoints.end(), g->points.begin(), g->points.end());
    }
    // With the mark's last end at 5000, a stroke begun at 6000 may join and one begun at 6001 may
    // not.
    if (joins && s.startedAt - latest > 1000)
        joins = false;
    if (joins) {
        // The boxes may lie a little apart: the mark's box is widened by 8 on each side before the
        // two are compared.
        const QRectF grown = InkGeometry::bounds(groupPoints).adjusted(-8, -8, 8, 8);
        if (!grown.intersects(InkGeometry::bounds(s.points)))
            joins = false;
    }
    if (joins)
        s.number = n;
    return s;
}

// Returns each finished mark once, as copies of its strokes. Marks that may still grow or still
// lack an owner stay for a later call.
std::vector<std::vector<InkStroke>> InkBook::takeReady(double now)
{
    std::vector<std::vector<InkStroke>> result;
    const bool drawing = inProgress();
    const double progressStart = drawing ? strokes.back().startedAt : 0;
    const QString progressRequest = drawing ? strokes.back().request : QString();
    QSet<QUuid> handled;
    for (size_t i = 0; i < strokes.size(); ++i) {
        const InkStroke& s = strokes[i];
        if (!s.endedAt || s.released || handled.contains(s.id))
            continue;
        const QString request = s.request;
        const int number = s.number;
        std::vector<size_t> group;
        double h = -std::numeric_limits<double>::infinity();
        double earliest = std::numeric_limits<double>::infinity();
        int highest = 0;
        for (size_t j = 0; j < strokes.size(); ++j) {
            const InkStroke& t = strokes[j];
            if (!t.endedAt || t.request != request)
                continue;
            highest = std::max(highest, t.number);
            if (t.number == number) {
                group.push_back(j);
                h = std::max(h, *t.endedAt);
                earliest = std::min(earliest, t.startedAt);
            }
        }
        // Only the newest mark under the current pen can still grow. A later mark or a change of
        // pen makes it ready without waiting.
        if (pen == request && highest <= number) {
            if (drawing && progressRequest == request) {
                // The stroke being drawn began soon enough to join this mark, so wait for its end.
                if (progressStart - h <= 1000)
                    continue;
            } else if (!drawing && now - h < 1000) {
                // With the last end at 5000, the mark is held at 5999 and ready at 6000.
                continue;
            }
        }
        for (size_t j : group)
            handled.insert(strokes[j].id);
        if (request == continuous) {
            const std::optional<QString> claim = owner(earliest, h, thoughts);
            if (!claim) {
                // A thought may still begin and claim the mark. After 3000 it is given up:
                // released keeps it out of the results, and the capture time lets it fade.
                if (now - h <= 3000)
                    continue;
                for (size_t j : group) {
                    strokes[j].released = true;
                    strokes[j].capturedAt = now;
                }
                continue;
            }
            requests.insert(*claim, Request::drawing());
            // Numbered after the marks the claiming request already has, so that the two sets are
            // not merged.
            const int renumbered = highestNumber(strokes, *claim, strokes.size()) + 1;
            for (size_t j : group) {
                strokes[j].request = *claim;
                strokes[j].number = renumbered;
            }
        }
        std::vector<InkStroke> mark;
        for (size_t j : group) {
            strokes[j].released = true;
            mark.push_back(strokes[j]);
        }
        result.push_back(std::move(mark));
    }
    return result;
}

// Picks the open thought that started first. It may start up to 2000 after the mark's end: for an
// end at 5000, a start at 7000 qualifies and 7001 does not.
std::optional<QString> InkBook::owner(double, double end, const std::vector<InkThought>& thoughts)
{
    const InkThought* best = nullptr;
    for (const InkThought& t : thoughts) {
        if (t.end || t.start > end + 2000)
            continue;
        if (!best || t.start < best->start)
            best = &t;
    }
    return best ? std::optional(best->id) : std::nullopt;
}

void InkBook::beginThought(const QString& key, double at)
{
    // Thoughts that ended more than 3000 ago are forgotten; open ones stay however old they are.
    std::erase_if(thoughts, [at](const InkThought& t) { return t.end && at - *t.end > 3000; });
    thoughts.push_back({key, at, std::nullopt});
}

// The thought ends at `at`, but its request starts waiting at `now`, so the full waiting time runs
// from the call.
void InkBook::endThought(const QString& key, double at, double now)
{
    for (InkThought& t : thoughts) {
        if (t.id == key && !t.end) {
            t.end = at;
            auto it = requests.find(key);
            if (it != requests.end() && it->kind == Kind::drawing)
                *it = Request::waiting(now);
            return;
        }
    }
}

void InkBook::markCaptured(const QUuid& stroke, double at, const std::optional<QRectF>& badge)
{
    for (InkStroke& s : strokes) {
        if (s.id == stroke) {
            s.capturedAt = at;
            // A missing badge leaves an earlier one in place.
            if (badge)
                s.badge = badge;
            return;
        }
    }
}

// A committed request stays committed even if a later call says otherwise. Unknown keys are
// ignored.
void InkBook::settle(const QString& key, bool committed, double at)
{
    auto it = requests.find(key);
    if (it == requests.end())
        return;
    Request& r = *it;
    if (committed) {
        switch (r.kind) {
        case Kind::drawing:
        case Kind::waiting:
        case Kind::dropped: r = Request::committed(at); break;
        case Kind::pending:
        // The old time is kept, because the fade already runs from it and would otherwise start
        // over.
        case Kind::canceled: r = Request::committed(r.time); break;
        case Kind::committed: break;
        }
    } else {
        switch (r.kind) {
        case Kind::drawing:
        case Kind::waiting: r = Request::dropped(at); break;
        case Kind::pending: r = Request::canceled(r.time); break;
        default: break;
        }
    }
}

// Starts the fade before the outcome is known. A dropped or canceled request becomes pending
// again, while a committed one is left alone.
void InkBook::hold(const QString& key, double at)
{
    auto it = requests.find(key);
    if (it == requests.end())
        return;
    Request& r = *it;
    switch (r.kind) {
    case Kind::drawing:
    case Kind::waiting:
    case Kind::dropped: r = Request::pending(at); break;
    case Kind::canceled: r = Request::pending(r.time); break;
    default: break;
    }
}

void InkBook::removeFaded(double now)
{
    std::erase_if(strokes, [&](const InkStroke& s) {
        return s.endedAt && s.capturedAt && rawOpacity(s, now) <= 0;
    });
    // Built after the faded strokes are gone, so a request goes together with its last stroke
    // unless the pen still uses it.
    QSet<QString> keep;
    for (const InkStroke& s : strokes)
        keep.insert(s.request);
    if (pen)
        keep.insert(*pen);
    for (auto it = requests.begin(); it != requests.end();) {
        if (keep.contains(it.key()))
            ++it;
        else
            it = requests.erase(it);
    }
}

// Infinite while a stroke is being drawn, then 1000 past the last end, the same gap within which
// another stroke can join.
double InkBook::holdsThoughtUntil() const
{
    if (strokes.empty())
        return 0;
    if (!strokes.back().endedAt)
        return std::numeric_limits<double>::infinity();
    return *strokes.back().endedAt + 1000;
}

std::vector<InkStroke> InkBook::liveStrokes(uint32_t displayID) const
{
    QSet<QString> live;
    if (pen)
        live.insert(*pen);
    for (const InkThought& t : thoughts)
        if (!t.end)
            live.insert(t.id);
    // Removed after the pen is added, since the pen itself may be the continuous one, whose
    // strokes belong to no request yet.
    live.remove(continuous);
    std::vector<InkStroke> out;
    for (const InkStroke& s : strokes)
        if (live.contains(s.request) && s.displayID == displayID)
            out.push_back(s);
    return out;
}

// Counts marks, not strokes: two joined strokes share a number and count once, and an unfinished
// one does not count.
int InkBook::count(const QString& key) const
{
    QSet<int> numbers;
    for (const InkStroke& s : strokes)
        if (s.request == key && s.endedAt)
            numbers.insert(s.number);
    return int(numbers.size());
}

// Includes strokes still being drawn or already released; no key gives an empty list.
std::vector<InkStroke> InkBook::strokesOf(const std::optional<QString>& key, uint32_t displayID) const
{
    std::vector<InkStroke> out;
    if (!key)
        return out;
    for (const InkStroke& s : strokes)
        if (s.request == *key && s.displayID == displayID)
            out.push_back(s);
    return out;
}

} // namespace Pemblit
