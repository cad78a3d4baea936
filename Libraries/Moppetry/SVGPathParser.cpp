/*
 * Turns SVG path data into a QPainterPath in two passes. The text is first split into number and
 * command tokens, then a loop takes one command at a time with its fixed count of arguments and
 * appends the matching segment. Between commands the loop carries the current point, the start of
 * the subpath, the last control point and the last command, which relative coordinates, closing,
 * smooth curves and repeated commands depend on. Arcs are converted to cubic curves.
 */
#include "Moppetry/SVGPathParser.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace Moppetry {

namespace {

// Text that doesn't parse, or parses to infinity or NaN, becomes 0, so no non-finite number enters
// the token list.
double toNumber(const QString& buffer) {
    bool ok = false;
    double value = buffer.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

// Expects the upper case letter; the caller folds case first.
int argumentCount(QChar kind) {
    switch (kind.unicode()) {
    case 'M': case 'L': case 'T': return 2;
    case 'H': case 'V': return 1;
    case 'C': return 6;
    case 'S': case 'Q': return 4;
    case 'A': return 7;
    case 'Z': return 0;
    default: return 1; // unknown letters swallow one further token
    }
}

// Angle from u to v in radians, negative when the cross product is negative. A zero-length vector
// gives 0, and the clamp keeps rounding from pushing the cosine outside the domain of acos.
double signedAngle(double ux, double uy, double vx, double vy) {
    const double lengths = std::hypot(ux, uy) * std::hypot(vx, vy);
    double dot = lengths > 0 ? (ux * vx + uy * vy) / lengths : 1;
    double angle = std::acos(std::clamp(dot, -1.0, 1.0));
    return ux * vy < uy * vx ? -angle : angle;
}

// Finds the ellipse's centre from its two end points, then the start angle and the sweep, and
// draws the sweep as cubics. The path's current position must already be `from`.
void arcTo(QPainterPath& path, QPointF from, double rx, double ry, double rotation, bool large, bool sweep,
           QPointF to) {
    if (from == to) return;
    if (rx == 0 || ry == 0) {
        path.lineTo(to);
        return;
    }
    const double x1 = from.x(), y1 = from.y(), x2 = to.x(), y2 = to.y();
    const double phi = rotation * std::numbers::pi / 180;
    const double cp = std::cos(phi), sp = std::sin(phi);
    const double xp = cp * (x1 - x2) / 2 + sp * (y1 - y2) / 2;
    const double yp = cp * (y1 - y2) / 2 - sp * (x1 - x2) / 2;
    // Above 1, the ellipse is too small to reach both points, so both radii grow by the root of
    // it. From (0,0) to (10,0) with radii 1, xp is -5 and lambda 25, which makes the radii 5.
    const double lambda = xp * xp / (rx * rx) + yp * yp / (ry * ry);
    rx = std::abs(rx);
    ry = std::abs(ry);
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double A = rx * rx * yp * yp, B = ry * ry * xp * xp;
    // Once the radii have been scaled up, the numerator is zero but for rounding; the max keeps a
    // tiny negative out of the square root.
    double c = A + B == 0 ? 0 : std::sqrt(std::max(rx * rx * ry * ry - A - B, 0.0) / (A + B));
    // Two centres fit the same end points and radii; the flags pick one by the sign of c.
    if (large == sweep) c = -c;
    const double cxp = c * rx * yp / ry, cyp = -c * ry * xp / rx;
    const double cx = cp * cxp - sp * cyp + (x1 + x2) / 2;
    const double cy = sp * cxp + cp * cyp + (y1 + y2) / 2;
    const double theta1 = signedAngle(1, 0, (xp - cxp) / rx, (yp - cyp) / ry);
    double delta = signedAngle((xp - cxp) / rx, (yp - cyp) / ry, (-xp - cxp) / rx, (-yp - cyp) / ry);
    // The signed angle is the short way round, so a full turn is added or taken when the sweep
    // flag asks for the other direction.
    if (!sweep && delta > 0) delta -= 2 * std::numbers::pi;
    if (sweep && delta < 0) delta += 2 * std::numbers::pi;
    if (!std::isfinite(delta) || !std::isfinite(theta1) || !std::isfinite(cx) || !std::isfinite(cy)) {
        path.lineTo(to);
        return;
    }
    // Pieces of at most a quarter turn keep the cubics close to the ellipse. The small subtraction
    // stops rounding from adding a piece: half a turn gives 2, not 3.
    const int n = std::max(1, int(std::ceil(std::abs(delta) / (std::numbers::pi / 2) - 1e-9)));
    const double d = delta / n;
    const double t = 4.0 / 3.0 * std::tan(d / 4);
    // Maps a point of the unit circle onto the rotated, moved ellipse.
    auto P = [&](double cs, double sn) {
        return QPointF(cx + rx * cp * cs - ry * sp * sn, cy + rx * sp * cs + ry * cp * sn);
    };
    double a = theta1;
    for (int i = 0; i < n; ++i) {
        const double b = a + d;
        path.cubicTo(P(std::cos(a) - t * std::sin(a), std::sin(a) + t * std::cos(a)),
                     P(std::cos(b) + t * std::sin(b), std::sin(b) - t * std::cos(b)), P(std::cos(b), std::sin(b)));
        a = b;
    }
}

} // namespace

std::vector<SVGPathParser::Token> SVGPathParser::tokenize(std::string_view text) {
    std::vector<Token> tokens;
    QString buffer;
    auto flush = [&] {
        if (buffer.isEmpty()) return;
        tokens.push_back(Token{true, toNumber(buffer), u' '});
        buffer.clear();
    };
    const QString chars = QString::fromUtf8(text.data(), qsizetype(text.size()));
    QChar previous;
    for (QChar c : chars) {
        // An e belongs to a number's exponent, so it doesn't end the number.
        if (c.isLetter() && c != u'e' && c != u'E') {
            flush();
            tokens.push_back(Token{false, 0, c});
        } else if (c == u',' || c == u' ' || c == u'\n' || c == u'\t') {
            flush();
        } else if (c == u'-') {
            // A minus starts a new number unless it follows an exponent mark: "10-5" gives 10 and
            // -5, while "1e-5" stays whole.
            if (!buffer.isEmpty() && previous != u'e' && previous != u'E') flush();
            buffer.append(c);
        } else if (c == u'.') {
            // A second point starts a new number, so "1.5.5" gives 1.5 and .5.
            if (buffer.contains(u'.') && !buffer.contains(u'e') && !buffer.contains(u'E')) flush();
            buffer.append(c);
        } else {
            buffer.append(c);
        }
        previous = c;
    }
    flush();
    return tokens;
}

QPainterPath SVGPathParser::parse(std::string_view text) {
    const std::vector<Token> tokens = tokenize(text);
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    QPointF current(0, 0), start(0, 0), control(0, 0);
    QChar previous = u'M';
    size_t index = 0;
    while (index < tokens.size()) {
        QChar command;
        const bool repeated = tokens[index].isNumber;
        if (repeated) {
            // Further pairs after a move are lines: "M0 0 10 0" moves to (0,0) and draws to
            // (10,0).
            command = previous == u'M' ? QChar(u'L') : previous == u'm' ? QChar(u'l') : previous;
        } else {
            command = tokens[index].command;
            ++index;
        }
        const bool relative = command.isLower();
        const QChar kind = command.toUpper();
        const int count = argumentCount(kind);
        // A number after a command that takes none (e.g. after Z) would repeat that command forever
        // without consuming anything: skip the number instead.
        if (repeated && count == 0) {
            ++index;
            continue;
        }
        double arg[7] = {0, 0, 0, 0, 0, 0, 0};
        for (int k = 0; k < count; ++k) {
            // Missing arguments read as 0. The index still advances by the full count, possibly
            // past the end, which simply ends the loop.
            const size_t at = index + size_t(k);
            arg[k] = at < tokens.size() && tokens[at].isNumber ? tokens[at].value : 0;
        }
        index += size_t(count);
        // Every point of a relative command is measured from where the command began, control
        // points included.
        const double ox = relative ? current.x() : 0, oy = relative ? current.y() : 0;
        QPointF end = current;
        switch (kind.unicode()) {
        case 'M':
            end = QPointF(arg[0] + ox, arg[1] + oy);
            path.moveTo(end);
            start = end;
            break;
        case 'L':
            end = QPointF(arg[0] + ox, arg[1] + oy);
            path.lineTo(end);
            break;
        case 'H':
            end = QPointF(arg[0] + ox, current.y());
            path.lineTo(end);
            break;
        case 'V':
            end = QPointF(current.x(), arg[0] + oy);
            path.lineTo(end);
            break;
        case 'C': {
            QPointF c1(arg[0] + ox, arg[1] + oy), c2(arg[2] + ox, arg[3] + oy);
            end = QPointF(arg[4] + ox, arg[5] + oy);
            path.cubicTo(c1, c2, end);
            control = c2;
            break;
        }
        case 'S': {
            // `control` is only meaningful right after a curve of the same family. With current
            // (10,0) and control (8,3), the mirrored handle is (12,-3); otherwise it is the
            // current point itself.
            const bool reflect = QStringLiteral("CScs").contains(previous);
            QPointF c1 = reflect ? 2 * current - control : current;
            QPointF c2(arg[0] + ox, arg[1] + oy);
            end = QPointF(arg[2] + ox, arg[3] + oy);
            path.cubicTo(c1, c2, end);
            control = c2;
            break;
        }
        case 'Q': {
            QPointF c1(arg[0] + ox, arg[1] + oy);
            end = QPointF(arg[2] + ox, arg[3] + oy);
            path.quadTo(c1, end);
            control = c1;
            break;
        }
        case 'T': {
            const bool reflect = QStringLiteral("QTqt").contains(previous);
            QPointF c1 = reflect ? 2 * current - control : current;
            end = QPointF(arg[0] + ox, arg[1] + oy);
            path.quadTo(c1, end);
            control = c1;
            break;
        }
        case 'A':
            end = QPointF(arg[5] + ox, arg[6] + oy);
            arcTo(path, current, arg[0], arg[1], arg[2], arg[3] != 0, arg[4] != 0, end);
            break;
        case 'Z':
            path.closeSubpath();
            // Closing returns to the subpath's start, and a relative command that follows is
            // measured from there.
            end = start;
            break;
        default:
            break; // ignored
        }
        current = end;
        // Stores the command as carried out, case included, so after an implied line the next bare
        // pair is a line as well.
        previous = command;
    }
    return path;
}

} // namespace Moppetry
