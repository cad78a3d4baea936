#pragma once

#include "Moppetry/CubicFlattening.h"

#include <QPainterPath>

#include <optional>
#include <vector>

namespace Moppetry {

// An outline's cubics with their kept flattenings, for an outline drawn again and again (each
// slice of an extrusion, each frame) at flatnesses that mostly halve its curves alike.
class OutlineCurves {
public:
    explicit OutlineCurves(const QPainterPath& outline);

    // Whether `outline` has exactly these elements, so the kept flattenings are its own.
    bool isOf(const QPainterPath& outline) const;

    // Whether every closed part turns the same way (see outlineTurnsOneWay), worked out once.
    bool turnsOneWay(const QPainterPath& outline);

    const std::vector<QPainterPath::Element>& elements() const { return m_elements; }

    // The cubic whose first control point is element `element` (a curve with both its other points).
    CubicFlattening& cubicAt(int element) { return m_cubics[std::size_t(m_cubicAt[std::size_t(element)])]; }

private:
    std::vector<QPainterPath::Element> m_elements;
    Qt::FillRule m_fillRule;
    std::optional<bool> m_turnsOneWay;
    std::vector<int> m_cubicAt; // per element, the index of its cubic or -1
    std::vector<CubicFlattening> m_cubics;
};

} // namespace Moppetry
