/*
 * Reads, writes and derives worker shares, and deals images by a running count kept in each share
 * object.
 */
#include "Pemblit/Previews/PreviewShare.h"

#include <QRegularExpression>

#include <algorithm>

namespace Pemblit::PreviewRenderer {

namespace {

// Bounds both parse and firstOf, so the text of any firstOf share parses back.
constexpr int maxWorkers = 64;

} // namespace

std::optional<PreviewShare> PreviewShare::parse(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,2})/([0-9]{1,2})$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int index = match.captured(1).toInt(), count = match.captured(2).toInt();
    if (count < 1 || count > maxWorkers || index >= count)
        return std::nullopt;
    return PreviewShare(index, count);
}

PreviewShare PreviewShare::firstOf(int count) { return PreviewShare(0, std::clamp(count, 1, maxWorkers)); }

QString PreviewShare::text() const { return QStringLiteral("%1/%2").arg(m_index).arg(m_count); }

PreviewShare PreviewShare::worker(int index) const { return PreviewShare(index, m_count); }

// With 6 workers, index 2 takes images 2, 8 and 14. The counter also advances on refused images,
// or the workers would number the run differently.
bool PreviewShare::takeNext() { return m_next++ % m_count == m_index; }

PreviewShare& PreviewShare::current()
{
    static PreviewShare share;
    return share;
}

} // namespace Pemblit::PreviewRenderer
