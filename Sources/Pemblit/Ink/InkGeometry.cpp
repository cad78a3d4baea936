/*
 * Turns raw pen points into a classified mark, then into the words it refers to, and places and
 * paints the ink. Single-stroke and multi-stroke tests feed one classifier, and its result decides
 * how markText picks words: by vertical position, by containment or by nearness. Picked words are
 * grouped into phrases, with nearby lines as the fallback when nothing was hit. Nothing is kept
 * between calls. Ink, text and badge rectangles must share one coordinate space, and only the
 * drawing step scales them to image pixels.
 */
#include "Pemblit/Ink/InkGeometry.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

namespace Pemblit::InkGeometry {

namespace {

double distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

// Exact box of the points (bounds without the margin).
QRectF tight(const InkPoints& points)
{
    // bounds of even a single point is 4 by 4, so a null box here means there were no points and
    // there is no margin to take off.
    const QRectF b = bounds(points);
    return b.isNull() ? b : b.adjusted(2, 2, -2, -2);
}

// Height may reach 30% of the width, with a floor of 10 so that short strokes pass. Ink 100 wide
// may be 30 high, ink 12 wide may still be 10 high. Empty input counts as flat.
bool flat(const InkPoints& points)
{
    const QRectF t = tight(points);
    return t.height() <= std::max(0.3 * t.width(), 10.0);
}

// Gap from a point to a rectangle: 0 inside, else the two gaps combined.
double gap(QPointF p, const QRectF& r)
{
    const double dx = std::max({r.left() - p.x(), 0.0, p.x() - r.right()});
    const double dy = std::max({r.top() - p.y(), 0.0, p.y() - r.bottom()});
    return std::hypot(dx, dy);
}

// Overlapping or touching rectangles give 0. Rectangles apart on both axes give the diagonal
// between their closest corners.
double gap(const QRectF& a, const QRectF& b)
{
    const double dx = std::max({b.left() - a.right(), 0.0, a.left() - b.right()});
    const double dy = std::max({b.top() - a.bottom(), 0.0, a.top() - b.bottom()});
    return std::hypot(dx, dy);
}

// Intersection that also counts rectangles touching along an edge as apart (CG semantics).
bool meets(const QRectF& a, const QRectF& b)
{
    if (a.isNull() || b.isNull())
        return false;
    return a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() && b.top() < a.bottom();
}

// Indices into the caller's lines and that line's words, valid only for the same vector of lines.
struct Pick {
    int line;
    int word;
    bool operator<(const Pick& o) const { return line != o.line ? line < o.line : word < o.word; }
};

struct FlatWord {
    Pick pick;
    QRectF rect;
};

// Keeps line order, then word order, which settles ties in nearest.
std::vector<FlatWord> flatten(const std::vector<TextLine>& lines)
{
    std::vector<FlatWord> out;
    for (size_t l = 0; l < lines.size(); ++l)
        for (size_t w = 0; w < lines[l].words.size(); ++w)
            out.push_back({{int(l), int(w)}, lines[l].words[w].rect});
    return out;
}

// The radius is inclusive. The strict comparison with the best so far means the first of two
// equally near words wins, for instance when the point lies inside two overlapping boxes.
std::optional<Pick> nearest(const std::vector<FlatWord>& words, QPointF p, double radius)
{
    std::optional<Pick> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const FlatWord& w : words) {
        const double d = gap(p, w.rect);
        if (d <= radius && d < bestDistance) {
            best = w.pick;
            bestDistance = d;
        }
    }
    return best;
}

struct Phrases {
    QStringList words;
    QStringList lines;
};

// Turns picked words into readable text: neighbouring words on a line become one phrase, a skipped
// word starts a new one. Picks 1, 2 and 4 on a line give two phrases, "w1 w2" and "w4". The map
// and sets drop duplicate picks and sort the word indices, which the run detection relies on.
Phrases phrases(const std::vector<TextLine>& lines, const std::vector<Pick>& picks)
{
    std::map<int, std::set<int>> byLine;
    for (const Pick& p : picks)
        byLine[p.line].insert(p.word);
    std::vector<int> order;
    for (const auto& [line, _] : byLine)
        order.push_back(line);
    // Phrases come out in visual order, top to bottom and then left to right, whatever order the
    // lines were passed in.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const QRectF ra = lines[a].rect, rb = lines[b].rect;
        if (ra.top() != rb.top())
            return ra.top() < rb.top();
        return ra.left() < rb.left();
    });
    Phrases out;
    for (int line : order) {
        const auto& indices = byLine[line];
        QStringList run;
        int previous = -2;
        for (int w : indices) {
            if (w != previous + 1 && !run.isEmpty()) {
                out.words << run.join(' ');
                run.clear();
            }
            run << lines[line].words[w].text;
            previous = w;
        }
        if (!run.isEmpty())
            out.words << run.join(' ');
        // Added once per line, however many phrases the line gave.
        out.lines << lines[line].text;
    }
    return out;
}

void appendUnique(QStringList& into, const QStringList& items)
{
    for (const QString& s : items)
        if (!into.contains(s))
            into << s;
}

} // namespace

QColor color() { return QColor::fromRgbF(0.96f, 0.12f, 0.14f, 1.0f); }

double length(const InkPoints& points)
{
    double total = 0;
    for (size_t i = 1; i < points.size(); ++i)
        total += distance(points[i - 1], points[i]);
    return total;
}

QRectF bounds(const InkPoints& points)
{
    if (points.empty())
        return QRectF();
    // Starts from the first point rather than from zero, which would pull the origin into the box.
    double x0 = points[0].x(), x1 = x0, y0 = points[0].y(), y1 = y0;
    for (QPointF p : points) {
        x0 = std::min(x0, p.x());
        x1 = std::max(x1, p.x());
        y0 = std::min(y0, p.y());
        y1 = std::max(y1, p.y());
    }
    return QRectF(QPointF(x0 - 2, y0 - 2), QPointF(x1 + 2, y1 + 2));
}

// Pools the points first, so an empty stroke adds nothing and the margin is applied once around
// the whole.
QRectF bounds(const std::vector<InkPoints>& strokes)
{
    InkPoints all;
    for (const InkPoints& s : strokes)
        all.insert(all.end(), s.begin(), s.end());
    return bounds(all);
}

double chord(const InkPoints& points)
{
    return points.empty() ? 0 : distance(points.front(), points.back());
}

// Judges each stroke by its chord, the straight segment from first to last point, so both must be
// nearly straight for the answer to mean anything.
bool crosses(const InkPoints& a, const InkPoints& b)
{
    if (a.empty() || b.empty())
        return false;
    const QPointF d1 = a.back() - a.front(), d2 = b.back() - b.front();
    const double l1 = std::hypot(d1.x(), d1.y()), l2 = std::hypot(d2.x(), d2.y());
    // Each chord is at least 8 long, each path at most 1.3 times its chord, and the shorter chord
    // at least 0.4 of the longer.
    if (std::min(l1, l2) < 8 || length(a) > 1.3 * l1 || length(b) > 1.3 * l2 ||
        std::min(l1, l2) < 0.4 * std::max(l1, l2))
        return false;
    // The cross product equals l1 * l2 * sin(angle), so 0.25 demands about 14.5 degrees between
    // the strokes. It also keeps c away from zero for the divisions below.
    const double c = d1.x() * d2.y() - d1.y() * d2.x();
    if (std::abs(c) < 0.25 * l1 * l2)
        return false;
    // Solves a.front + t * d1 = b.front + u * d2. For (0,0) to (100,100) and (100,0) to (0,100), c
    // is 20000 and t and u are both 0.5. Keeping both within 0.15 to 0.85 rejects T and L shapes,
    // where the strokes meet near an end.
    const QPointF v = b.front() - a.front();
    const double t = (v.x() * d2.y() - v.y() * d2.x()) / c;
    const double u = (d1.y() * v.x() - d1.x() * v.y()) / c;
    return t >= 0.15 && t <= 0.85 && u >= 0.15 && u <= 0.85;
}

bool isLoop(const InkPoints& points)
{
    if (points.size() <= 7)
        return false;
    const QRectF t = tight(points);
    // A circle 100 across has about 314 of ink against a limit of 240 and passes. A straight
    // diagonal over the same box has 141 and fails.
    if (length(points) < 1.2 * (t.width() + t.height()))
        return false;
    // The end has to come back near any point of the first quarter, not just the very first, so a
    // loop that overshoots its start still counts. The reach is a third of the longer side: 50 for
    // a loop 150 wide, never under 20.
    const double r = std::max(std::max(t.width(), t.height()) / 3, 20.0);
    const size_t quarter = points.size() / 4;
    for (size_t i = 0; i < quarter; ++i)
        if (distance(points[i], points.back()) <= r)
            return true;
    return false;
}

// Recognises an arrow drawn without lifting the pen: a shaft out to the tip, then barbs. The tip
// is the point farthest from the start, and the first such point if several are equally far.
std::optional<Arrow> drawnArrow(const InkPoints& points)
{
    if (points.empty())
        return std::nullopt;
    const QPointF tail = points.front();
    size_t headIndex = 0;
    double d = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const double di = distance(tail, points[i]);
        if (di > d) {
            d = di;
            headIndex = i;
        }
    }
    // Besides rejecting tiny strokes, this keeps d above zero for the division below.
    if (d < 24)
        return std::nullopt;
    const QPointF head = points[headIndex];
    // The tip belongs to both parts, so no segment is lost from either length.
    const InkPoints shaft(points.begin(), points.begin() + headIndex + 1);
    const InkPoints rest(points.begin() + headIndex, points.end());
    if (length(shaft) > 1.6 * d || length(rest) < 0.2 * d)
        return std::nullopt;
    double spread = 0;
    for (QPointF p : rest) {
        if (distance(p, head) > 0.45 * d)
            return std::nullopt;
        const QPointF ht = head - tail, pt = p - tail;
        // The cross product over d is the point's distance from the tail-head line. With tail
        // (0,0), head (100,0) and a barb point (80,15) it is 15, above the required 8. A stroke
        // that merely runs back along its shaft stays near 0 and is refused below.
        spread = std::max(spread, std::abs(ht.x() * pt.y() - ht.y() * pt.x()) / d);
    }
    if (spread < std::max(0.08 * d, 4.0))
        return std::nullopt;
    return Arrow{tail, head};
}

// Recognises an arrow drawn as a shaft plus one or two separate barbs. The stroke with the longest
// chord is taken as the shaft, so the drawing order of the strokes doesn't matter.
std::optional<Arrow> arrow(const std::vector<InkPoints>& strokes)
{
    if (strokes.size() != 2 && strokes.size() != 3)
        return std::nullopt;
    size_t shaftIndex = 0;
    for (size_t i = 1; i < strokes.size(); ++i)
        if (chord(strokes[i]) > chord(strokes[shaftIndex]))
            shaftIndex = i;
    const InkPoints& shaft = strokes[shaftIndex];
    if (shaft.empty())
        return std::nullopt;
    const QPointF a = shaft.front(), b = shaft.back();
    const double f = distance(a, b);
    if (f < 24 || length(shaft) > 1.6 * f)
        return std::nullopt;
    bool nearB = true, nearA = true;
    // Every point of every barb must lie this close to the same shaft end: 48 for a shaft of 100.
    const double reach = 0.4 * f + 8;
    for (size_t i = 0; i < strokes.size(); ++i) {
        if (i == shaftIndex)
            continue;
        // An empty or dot-like stroke fails here, and with it the whole arrow.
        if (length(strokes[i]) < 6 || chord(strokes[i]) > 0.6 * f)
            return std::nullopt;
        for (QPointF p : strokes[i]) {
            nearB = nearB && distance(p, b) <= reach;
            nearA = nearA && distance(p, a) <= reach;
        }
    }
    // On short shafts the barbs can be in reach of both ends. Testing the end point first then
    // makes the arrow point the way the shaft was drawn. If only the start qualifies, the shaft
    // was drawn from head to tail and is turned round.
    if (nearB)
        return Arrow{a, b};
    if (nearA)
        return Arrow{b, a};
    return std::nullopt;
}

// The order of the tests matters, because the shapes overlap: the more specific ones must come
// before the flat line, and strokes with fewer than two points are dropped so a stray dot can't
// change the count.
Form form(const std::vector<InkPoints>& input)
{
    std::vector<InkPoints> strokes;
    for (const InkPoints& s : input)
        if (s.size() >= 2)
            strokes.push_back(s);
    if (strokes.empty())
        return {};
    if (strokes.size() == 1) {
        // Must precede the flat test: a horizontal arrow 100 long with barbs 15 high would also
        // pass as a line.
        if (auto a = drawnArrow(strokes[0]))
            return {Form::Kind::arrow, *a};
        if (flat(strokes[0]))
            return {Form::Kind::line, {}};
        return {isLoop(strokes[0]) ? Form::Kind::loop : Form::Kind::other, {}};
    }
    if (strokes.size() == 2 && crosses(strokes[0], strokes[1]))
        return {Form::Kind::cross, {}};
    if (auto a = arrow(strokes))
        return {Form::Kind::arrow, *a};
    // Comes after cross and arrow, since shallow crosses and small barbs can consist of flat
    // strokes too.
    if (std::all_of(strokes.begin(), strokes.end(), flat))
        return {Form::Kind::line, {}};
    const bool loop = std::any_of(strokes.begin(), strokes.end(), [](const InkPoints& s) { return isLoop(s); });
    return {loop ? Form::Kind::loop : Form::Kind::other, {}};
}

// Picks words by a rule for each form, then builds phrases from them. The raw strokes are used for
// positions, including the dots that the classifier ignores.
MarkText markText(const std::vector<TextLine>& lines, const std::vector<InkPoints>& strokes)
{
    const Form f = form(strokes);
    const std::vector<FlatWord> words = flatten(lines);
    InkPoints all;
    for (const InkPoints& s : strokes)
        all.insert(all.end(), s.begin(), s.end());
    MarkText out;
    std::vector<Pick> picks;
    switch (f.kind) {
    case Form::Kind::line: {
        const QRectF box = tight(all);
        std::vector<std::pair<Pick, double>> positions;
        for (const FlatWord& w : words) {
            const QRectF& r = w.rect;
            // A box without height can't serve as a divisor below.
            if (!(r.height() > 0))
                continue;
            const double overlap = std::min(r.right(), box.right()) - std::max(r.left(), box.left());
            // The shared width must be at least half of the narrower of word and ink. Ink 100 wide
            // that covers 15 of a 40 wide word misses the limit of 20.
            if (!(overlap > 0) || overlap < 0.5 * std::min(r.width(), box.width()))
                continue;
            double sum = 0;
            int n = 0;
            // Averages only the ink above or below this word, so a slanted line is judged locally.
            // If no sample falls within the word's width, the mean of all points stands in.
            for (QPointF p : all)
                if (p.x() >= r.left() && p.x() <= r.right()) {
                    sum += p.y();
                    ++n;
                }
            if (n == 0) {
                for (QPointF p : all)
                    sum += p.y();
                n = int(all.size());
            }
            // 0 is the word's top and 1 its bottom. For a word at 100 with height 20, ink at 110
            // gives 0.5, a strike, and ink at 122 gives 1.1, an underline.
            positions.push_back({w.pick, (sum / n - r.top()) / r.height()});
        }
        // Any word hit through its middle makes the whole mark a strike, and words that would only
        // count as underlined are left out.
        for (const auto& [pick, p] : positions)
            if (p >= 0.2 && p <= 0.8)
                picks.push_back(pick);
        if (!picks.empty()) {
            out.shape = MarkShape::strike;
            break;
        }
        // Ink below one text line can also be in range of the line above that. Only words within
        // 0.5 of the closest position stay: with 1.1 as the smallest, a word at 1.7 is dropped.
        double m = std::numeric_limits<double>::infinity();
        for (const auto& [pick, p] : positions)
            if (p > 0.8 && p <= 1.8)
                m = std::min(m, p);
        for (const auto& [pick, p] : positions)
            if (p > 0.8 && p <= 1.8 && p <= m + 0.5)
                picks.push_back(pick);
        out.shape = picks.empty() ? MarkShape::other : MarkShape::underline;
        break;
    }
    case Form::Kind::cross: {
        const QRectF b = bounds(all);
        for (const FlatWord& w : words)
            if (b.contains(w.rect.center()))
                picks.push_back(w.pick);
        out.shape = MarkShape::cross;
        break;
    }
    case Form::Kind::loop: {
        const InkPoints* polygon = &all;
        // Only the first looping stroke is the outline, so extra strokes beside it don't distort
        // the polygon.
        for (const InkPoints& s : strokes)
            if (isLoop(s)) {
                polygon = &s;
                break;
            }
        for (const FlatWord& w : words)
            if (encloses(*polygon, w.rect.center()))
                picks.push_back(w.pick);
        out.shape = MarkShape::loop;
        break;
    }
    case Form::Kind::other: {
        // Uses where the pen last touched, which also lets a single dot pick the word under it.
        if (!strokes.empty() && !strokes.back().empty())
            if (auto p = nearest(words, strokes.back().back(), 24))
                picks.push_back(*p);
        out.shape = MarkShape::other;
        break;
    }
    case Form::Kind::arrow: {
        const QPointF tail = f.arrow.tail, head = f.arrow.head;
        const double d = std::max(distance(tail, head), 1.0);
        // Looks 6 beyond the tip in the arrow's direction, favouring a word ahead of it: tail
        // (0,0) and head (100,0) probe at (106,0).
        const QPointF probe = head + (head - tail) / d * 6;
        std::vector<Pick> headPicks, tailPicks;
        if (auto p = nearest(words, probe, 32))
            headPicks.push_back(*p);
        if (auto p = nearest(words, tail, 24))
            tailPicks.push_back(*p);
        // Head and tail are phrased separately, otherwise two neighbouring words would merge into
        // one phrase. Head text goes first in the combined lists.
        const Phrases hp = phrases(lines, headPicks), tp = phrases(lines, tailPicks);
        appendUnique(out.words, hp.words);
        appendUnique(out.words, tp.words);
        appendUnique(out.lines, hp.lines);
        appendUnique(out.lines, tp.lines);
        out.tail = MarkText::End{tail, tp.words};
        out.head = MarkText::End{head, hp.words};
        out.shape = MarkShape::arrow;
        break;
    }
    }
    if (f.kind != Form::Kind::arrow) {
        Phrases p = phrases(lines, picks);
        out.words = p.words;
        out.lines = p.lines;
    }
    out.words = out.words.mid(0, 12);
    // Without a word hit, the lines are replaced by text near the mark, so readers must check
    // words to tell the two cases apart.
    if (!out.words.isEmpty())
        out.lines = out.lines.mid(0, 12);
    else
        out.lines = textNear(lines, bounds(all));
    return out;
}

QStringList textNear(const std::vector<TextLine>& lines, const QRectF& mark)
{
    const QRectF g = mark.adjusted(-8, -8, 8, 8);
    // A thin mark still searches a band 56 high around its centre: an underline 4 high grows to
    // 20, then to 56.
    const double height = std::max(g.height(), 56.0);
    const QRectF band(g.left(), g.center().y() - height / 2, g.width(), height);
    std::vector<const TextLine*> candidates;
    for (const TextLine& l : lines)
        if (meets(l.rect, band))
            candidates.push_back(&l);
    std::stable_sort(candidates.begin(), candidates.end(), [&](const TextLine* a, const TextLine* b) {
        // Distance is measured from the mark itself, not the widened band, so the closest lines
        // survive the cap of 12.
        const double da = gap(a->rect, mark), db = gap(b->rect, mark);
        if (da != db)
            return da < db;
        if (a->rect.top() != b->rect.top())
            return a->rect.top() < b->rect.top();
        return a->rect.left() < b->rect.left();
    });
    QStringList out;
    for (size_t i = 0; i < candidates.size() && i < 12; ++i)
        out << candidates[i]->text;
    return out;
}

// Even-odd test: counts the edges crossed by a ray to the right, after closing the outline from
// last point to first. An area the outline winds round twice counts as outside.
bool encloses(const InkPoints& polygon, QPointF point)
{
    if (polygon.empty())
        return false;
    InkPoints closed = polygon;
    closed.push_back(polygon.front());
    bool inside = false;
    for (size_t i = 0; i + 1 < closed.size(); ++i) {
        const QPointF a = closed[i], b = closed[i + 1];
        // The first half is true only if the edge's ends differ in y, so the division can't be by
        // zero. Its strict comparisons also count a vertex shared by two edges consistently.
        if ((point.y() < a.y()) != (point.y() < b.y()) &&
            point.x() < a.x() + (point.y() - a.y()) / (b.y() - a.y()) * (b.x() - a.x()))
            inside = !inside;
    }
    return inside;
}

QRectF closeUp(const QRectF& mark, const QRectF& display)
{
    const QRectF m = mark.adjusted(-48, -48, 48, 48);
    // A mark of 100 by 20 grows to 196 by 116 and then to the minimum 360 by 240. Capping the size
    // to the display first keeps the position limits below in order, so the rectangle slides
    // inwards instead of spilling over an edge.
    const double w = std::min(std::max(m.width(), 360.0), display.width());
    const double h = std::min(std::max(m.height(), 240.0), display.height());
    const double x = std::min(std::max(display.left(), m.center().x() - w / 2), display.right() - w);
    const double y = std::min(std::max(display.top(), m.center().y() - h / 2), display.bottom() - h);
    return QRectF(x, y, w, h);
}

// Staying inside area and off other badges is mandatory, while covering an avoided rectangle only
// costs its overlapped area. The first cost-free square wins, otherwise the cheapest one.
QRectF badgePlace(const std::vector<InkPoints>& strokes, const std::vector<QRectF>& avoiding,
                  const std::vector<QRectF>& badges, const QRectF& area)
{
    if (strokes.empty() || strokes.front().empty() || strokes.back().empty())
        return QRectF();
    const QRectF b = bounds(strokes);
    if (b.isNull())
        return QRectF();
    const QPointF start = strokes.front().front(), end = strokes.back().back();
    const double left = b.left(), right = b.right(), top = b.top(), bottom = b.bottom();
    std::optional<QRectF> cheapest;
    double cheapestCost = std::numeric_limits<double>::infinity();
    // All distances are tried at full size before the smaller one, so a big badge 27 away beats a
    // small one 3 away.
    for (double s : {18.0, 13.5}) {
        const double e = s / 2;
        for (double g : {3.0, 9.0, 15.0, 21.0, 27.0}) {
            // The order is the preference. At size 18 and gap 3 the centre lies 12 outside the
            // bounds, leaving the square's edge 3 clear of them.
            const QPointF centres[] = {
                {start.x(), top - g - e},          {left - g - e, start.y()},     {left - g - e, top - g - e},
                {right + g + e, top - g - e},      {start.x(), bottom + g + e},   {left - g - e, bottom + g + e},
                {right + g + e, bottom + g + e},   {right + g + e, end.y()},
            };
            for (QPointF c : centres) {
                const QRectF square(c.x() - e, c.y() - e, s, s);
                if (!area.contains(square))
                    continue;
                if (std::any_of(badges.begin(), badges.end(), [&](const QRectF& p) { return meets(p, square); }))
                    continue;
                double cost = 0;
                for (const QRectF& r : avoiding) {
                    const QRectF i = r.adjusted(-2, -2, 2, 2).intersected(square);
                    if (!i.isEmpty())
                        cost += i.width() * i.height();
                }
                if (cost == 0)
                    return square;
                if (cost < cheapestCost) {
                    cheapestCost = cost;
                    cheapest = square;
                }
            }
        }
    }
    if (cheapest)
        return *cheapest;
    // Reached when no candidate met the mandatory rules. It takes the spot above the start,
    // shifted into area, without regard to badges or avoided rectangles.
    const double x = std::min(area.right() - 18, std::max(area.left(), start.x() - 9));
    const double y = std::min(area.bottom() - 18, std::max(area.top(), top - 21));
    return QRectF(x, y, 18, 18);
}

QPainterPath path(const InkPoints& points)
{
    QPainterPath p;
    if (points.empty())
        return p;
    p.moveTo(points[0]);
    if (points.size() == 2) {
        p.lineTo(points[1]);
        return p;
    }
    // Inner points act as control points and the curves join at midpoints, which keeps the joins
    // smooth. For (0,0), (10,10), (20,0) the curve ends at (15,5) and a line finishes at (20,0).
    for (size_t i = 1; i + 1 < points.size(); ++i)
        p.quadTo(points[i], (points[i] + points[i + 1]) / 2);
    if (points.size() > 2)
        p.lineTo(points.back());
    return p;
}

// Keeps the stroke order, which badgePlace depends on for the mark's start and end.
std::vector<InkPoints> pointsOf(const std::vector<InkStroke>& strokes)
{
    std::vector<InkPoints> out;
    out.reserve(strokes.size());
    for (const InkStroke& s : strokes)
        out.push_back(s.points);
    return out;
}

void draw(const std::vector<InkStroke>& strokes, QPainter& painter, const QRectF& area, QSizeF imageSize,
          bool labeled)
{
    if (area.width() <= 0 || area.height() <= 0)
        return;
    std::vector<const InkStroke*> kept;
    // The margin in bounds gives dots and perfectly straight strokes an area, without which meets
    // could not find them.
    for (const InkStroke& s : strokes)
        if (meets(bounds(s.points), area))
            kept.push_back(&s);
    // Scale from area units to pixels: an area 500 wide in a 1000 pixel image gives 2, and so a
    // pen 8 wide.
    const double sx = imageSize.width() / area.width(), sy = imageSize.height() / area.height();
    auto map = [&](QPointF p) { return QPointF((p.x() - area.left()) * sx, (p.y() - area.top()) * sy); };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color(), 4 * sx, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.setOpacity(labeled ? 0.5 : 1);
    for (const InkStroke* s : kept) {
        InkPoints mapped;
        mapped.reserve(s->points.size());
        for (QPointF p : s->points)
            mapped.push_back(map(p));
        // The path of a single point holds only a move and would paint nothing.
        if (mapped.size() == 1)
            painter.drawPoint(mapped[0]);
        else
            painter.drawPath(path(mapped));
    }
    painter.setOpacity(1);
    if (labeled) {
        // Numbers in order of first appearance. A stroke still being drawn has no end time and
        // gets no badge.
        std::vector<int> numbers;
        for (const InkStroke* s : kept)
            if (s->endedAt && std::find(numbers.begin(), numbers.end(), s->number) == numbers.end())
                numbers.push_back(s->number);
        std::vector<QRectF> placed;
        for (int n : numbers) {
            std::vector<const InkStroke*> mark;
            for (const InkStroke* s : kept)
                if (s->endedAt && s->number == n)
                    mark.push_back(s);
            std::optional<QRectF> badge;
            // A badge already stored on one of the mark's strokes is reused, so the number stays
            // where it was. Otherwise a place is worked out clear of the badges drawn so far.
            for (const InkStroke* s : mark)
                if (s->badge) {
                    badge = s->badge;
                    break;
                }
            if (!badge) {
                std::vector<InkPoints> points;
                for (const InkStroke* s : mark)
                    points.push_back(s->points);
                badge = badgePlace(points, {}, placed, mark.front()->display);
            }
            placed.push_back(*badge);
            const QRectF r(map(badge->topLeft()), QSizeF(badge->width() * sx, badge->height() * sy));
            painter.setPen(Qt::NoPen);
            painter.setBrush(color());
            painter.drawEllipse(r);
            QFont font = painter.font();
            font.setBold(true);
            // Text is two thirds of the circle: 12 pixels in an 18 pixel badge. The floor of 1 is
            // needed because Qt accepts only pixel sizes above zero.
            font.setPixelSize(std::max(1, int(std::lround(r.width() * 12 / 18))));
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.drawText(r, Qt::AlignCenter, QString::number(n));
        }
    }
    painter.restore();
}

} // namespace Pemblit::InkGeometry
