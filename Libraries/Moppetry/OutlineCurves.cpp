/*
 * Copies a path's elements and gives each complete cubic its own store of flattenings, so an equal
 * path drawn later can reuse them. The element comparison has to succeed before the stored curves
 * or the remembered turning answer are used for another path.
 */
#include "Moppetry/OutlineCurves.h"

namespace Moppetry {

namespace {

bool partsTurnOneWay(const QPainterPath& outline) {
    if (outline.fillRule() != Qt::WindingFill) return false;
    int turning = 0;
    for (const QPolygonF& polygon : outline.toSubpathPolygons()) {
        double area = 0;
        for (qsizetype k = 0; k < polygon.size(); ++k) {
            const QPointF a = polygon[k], b = polygon[(k + 1) % polygon.size()];
            // Shoelace sum, twice the signed area: (0,0), (2,0), (2,2), (0,2) gives 8, and the
            // same square walked backwards -8.
            area += a.x() * b.y() - b.x() * a.y();
        }
        const int sign = area > 0 ? 1 : area < 0 ? -1 : 0;
        // A part with no net area, such as a bare line, has no direction and fails the whole
        // outline.
        if (sign == 0 || (turning != 0 && sign != turning)) return false;
        turning = sign;
    }
    return turning != 0;
}

} // namespace

OutlineCurves::OutlineCurves(const QPainterPath& outline) : m_fillRule(outline.fillRule()) {
    const int count = outline.elementCount();
    m_elements.reserve(std::size_t(count));
    m_cubicAt.assign(std::size_t(count), -1);
    for (int i = 0; i < count; ++i) m_elements.push_back(outline.elementAt(i));
    // Each cubic starts at the point before it, as the outline is walked when it is drawn.
    double pathX = 0, pathY = 0;
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element& e = m_elements[std::size_t(i)];
        if (e.isCurveTo() && i + 2 < count) {
            const QPainterPath::Element &c2 = m_elements[std::size_t(i + 1)], &end = m_elements[std::size_t(i + 2)];
            m_cubicAt[std::size_t(i)] = int(m_cubics.size());
            m_cubics.emplace_back(Cubic{pathX, pathY, e.x, e.y, c2.x, c2.y, end.x, end.y});
            pathX = end.x;
            pathY = end.y;
            // With the loop's own step this passes the curve's two remaining elements, whose
            // m_cubicAt stays -1.
            i += 2;
            continue;
        }
        pathX = e.x;
        pathY = e.y;
    }
}

bool OutlineCurves::isOf(const QPainterPath& outline) const {
    if (outline.fillRule() != m_fillRule || outline.elementCount() != int(m_elements.size())) return false;
    for (std::size_t i = 0; i < m_elements.size(); ++i) {
        const QPainterPath::Element e = outline.elementAt(int(i));
        const QPainterPath::Element& kept = m_elements[i];
        if (e.type != kept.type || e.x != kept.x || e.y != kept.y) return false;
    }
    return true;
}

bool OutlineCurves::turnsOneWay(const QPainterPath& outline) {
    // The first answer is kept, so `outline` must be the one these curves were built from.
    if (!m_turnsOneWay) m_turnsOneWay = partsTurnOneWay(outline);
    return *m_turnsOneWay;
}

} // namespace Moppetry
