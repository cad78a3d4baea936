/*
 * Turns logo path text into a QPainterPath and holds the texts of the two logos. The reader splits
 * the text at white space, collects numbers as operands and draws a command only when the next
 * command or the end of the text shows that its operands are complete. Coordinates are scaled from
 * the 24-unit box while they are emitted, so the finished path needs no further transform.
 */
#include "Pemblit/Theme/AgentLogoShape.h"

#include <QRegularExpression>
#include <QStringList>

#include <vector>

namespace Pemblit {

namespace {

// Independent of the process's locale: the path texts always use a decimal point.
bool readNumber(const QString& token, double* value)
{
    // The result of this conversion is what separates operands from commands in path(): a token
    // that does not parse as a number is taken as a command.
    bool ok = false;
    *value = token.toDouble(&ok);
    return ok;
}

// The operand counts are minimums, so surplus numbers are ignored: "L 10 2 20 20" draws one line
// to 10 2.
void emitCommand(QPainterPath& path, QChar command, const std::vector<double>& o, const QRectF& r, double scale)
{
    // Operands are x, y pairs and i is the index of the x, so callers pass 0, 2 and 4. The bounds
    // are not tested here; has() must come first.
    auto point = [&](size_t i) { return QPointF(r.left() + scale * o[i], r.top() + scale * o[i + 1]); };
    // A command with too few operands draws nothing.
    auto has = [&](size_t n) { return o.size() >= n; };
    switch (command.unicode()) {
    case 'M':
        if (has(2))
            path.moveTo(point(0));
        break;
    case 'L':
        if (has(2))
            path.lineTo(point(0));
        break;
    case 'Q':
        if (has(4))
            path.quadTo(point(0), point(2));
        break;
    case 'C':
        if (has(6))
            path.cubicTo(point(0), point(2), point(4));
        break;
    case 'Z':
        path.closeSubpath();
        break;
    default:
        break;
    }
}

} // namespace

QPainterPath AgentLogoShape::path(const QRectF& rect) const
{
    // For a 12 × 12 rect at (10, 20) the scale is 0.5, which puts the box corner 24 24 at (22,
    // 32).
    const double scale = std::min(rect.width(), rect.height()) / 24.0;
    QPainterPath path;
    QChar command;
    std::vector<double> operands;
    const QStringList tokens = commands.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const QString& token : tokens) {
        double value = 0;
        if (readNumber(token, &value)) {
            operands.push_back(value);
            continue;
        }
        // A new command completes the one before it. On the first command the stored one is still
        // a null character, which matches no case, so numbers ahead of it are dropped too.
        emitCommand(path, command, operands, rect, scale);
        // Only the first character counts, so "L10" becomes L and its 10 is lost. Empty parts were
        // skipped in the split, so front() has a character to return.
        command = token.front();
        operands.clear();
    }
    // No token follows the last command to push it out, so without this call a closing Z would be
    // missing.
    emitCommand(path, command, operands, rect, scale);
    // Setting a rule on an empty path would give it an element.
    if (!path.isEmpty())
        path.setFillRule(Qt::WindingFill);
    return path;
}

const QString& AgentLogoShape::claudeCommands()
{
    // One outline: its last curve ends on the starting point 11.177 8.908, so Z has no gap to
    // bridge.
    static const QString text = QStringLiteral(
    "M 11.177 8.908 L 10.77 0.868 L 12 0.55 L 13.23 0.868\n"
    "L 12.823 8.908 L 12.834 8.911 L 15.858 3.209 L 16.925 3.47\n"
    "L 17.684 4.263 L 14.259 9.733 L 14.267 9.741 L 21.026 5.369\n"
    "L 21.916 6.275 L 22.256 7.499 L 15.089 11.166 L 15.092 11.177\n"
    "L 21.542 10.946 L 21.85 12 L 21.542 13.054 L 15.092 12.823\n"
    "L 15.089 12.834 L 22.256 16.501 L 21.916 17.725 L 21.026 18.631\n"
    "L 14.267 14.259 L 14.259 14.267 L 17.684 19.737 L 16.925 20.53\n"
    "L 15.858 20.791 L 12.834 15.089 L 12.823 15.092 L 13.23 23.132\n"
    "L 12 23.45 L 10.77 23.132 L 11.177 15.092 L 11.166 15.089\n"
    "L 8.142 20.791 L 7.075 20.53 L 6.316 19.737 L 9.741 14.267\n"
    "L 9.733 14.259 L 2.974 18.631 L 2.084 17.725 L 1.744 16.501\n"
    "L 8.911 12.834 L 8.908 12.823 L 2.458 13.054 L 2.15 12\n"
    "L 2.458 10.946 L 8.908 11.177 L 8.911 11.166 L 1.744 7.499\n"
    "L 2.084 6.275 L 2.974 5.369 L 9.733 9.741 L 9.741 9.733\n"
    "L 6.316 4.263 L 7.075 3.47 L 8.142 3.209 L 11.166 8.911\n"
    "C 10.988 9.605 10.977 9.008 11.177 8.908 Z\n");
    return text;
}

const QString& AgentLogoShape::codexCommands()
{
    // The second subpath runs against the first, so under the winding fill it cuts the hole that
    // leaves a ring. The three bars run the same way as the outer outline and therefore stay
    // filled where they cross the ring or each other. Reversing a subpath's point order would
    // change what is filled.
    static const QString text = QStringLiteral(
    "M 22.046 15.248 C 22.046 16.652 21.051 18.374 19.836 19.076 L 14.21 22.324\n"
    "C 12.995 23.026 11.005 23.026 9.79 22.324 L 4.164 19.076 C 2.949 18.374 1.954 16.652 1.954 15.248\n"
    "L 1.954 8.752 C 1.954 7.348 2.949 5.626 4.164 4.924 L 9.79 1.676\n"
    "C 11.005 0.974 12.995 0.974 14.21 1.676 L 19.836 4.924 C 21.051 5.626 22.046 7.348 22.046 8.752\n"
    "Z M 19.621 9.536 C 19.621 8.471 18.867 7.164 17.944 6.632\n"
    "L 13.677 4.168 C 12.754 3.636 11.246 3.636 10.323 4.168 L 6.056 6.632\n"
    "C 5.133 7.164 4.379 8.471 4.379 9.536 L 4.379 14.464 C 4.379 15.529 5.133 16.836 6.056 17.368\n"
    "L 10.323 19.832 C 11.246 20.364 12.754 20.364 13.677 19.832 L 17.944 17.368\n"
    "C 18.867 16.836 19.621 15.529 19.621 14.464 Z M 11.611 10.274\n"
    "L 20.617 15.474 L 19.317 17.726 L 10.311 12.526\n"
    "Z M 13.689 12.526 L 4.683 17.726\n"
    "L 3.383 15.474 L 12.389 10.274 Z\n"
    "M 10.7 13.2 L 10.7 2.8 L 13.3 2.8\n"
    "L 13.3 13.2 Z\n");
    return text;
}

} // namespace Pemblit
