#pragma once

#include <QTransform>

namespace Moppetry {

// View values of one frame of drawing: how the avatar is turned, lit and placed. Each extrusion
// pass adds its depth and hands them to the slices and to the plastic finish.
struct PlasticRig {
    double cosYaw = 1;
    double sinYaw = 0;
    double cosPitch = 1;
    double sinPitch = 0;
    double facing = 1;
    double roll = 0;
    double depthUnits = 0; // half depth of the pass, box units
    double rimScale = 0.95;
    double lightX = 0;
    double lightY = -1;
    double pixels = 0;      // displayed box size in device pixels
    QTransform transform;   // the avatar transform
    bool still = false;     // a still frame bakes its form at once
};

} // namespace Moppetry
