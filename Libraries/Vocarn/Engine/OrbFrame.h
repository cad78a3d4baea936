#pragma once

#include <optional>
#include <vector>

namespace Vocarn {

// One filled disc (or square); larger z is nearer the viewer.
struct Dot {
    double x = 0;
    double y = 0;
    double z = 0;
    double r = 0;
    double white = 0;
    double a = 0;
};

// One polyline: pts is x0, y0, x1, y1, ...; one alpha (and optionally one depth) per point.
struct Stroke {
    std::vector<double> pts;
    std::vector<double> a;
    double white = 0;
    double w = 1;
    bool closed = false;
    std::optional<std::vector<double>> z;

    int pointCount() const { return static_cast<int>(pts.size() / 2); }
};

// The spectral light the light painter strokes a frame's rings with.
struct FrameLight {
    struct Stop {
        double offset = 0;
        double r = 0;
        double g = 0;
        double b = 0;
        Stop() = default;
        Stop(double o, double red, double green, double blue) : offset(o), r(red), g(green), b(blue) {}
        friend bool operator==(const Stop&, const Stop&) = default;
    };
    struct Glint {
        double x = 0;
        double y = 0;
        double r = 0;
        double a = 0;
    };

    double cx = 0;
    double cy = 0;
    double r = 0;
    std::vector<Stop> stops;
    double angle = 0;
    double intensity = 0;
    double halo = 0;
    std::vector<Glint> glints; // specular highlights
    double fringe = 0;
};

// Shading settings of the tube painter.
struct FrameTube {
    double shine = 0;
    double contrast = 0;
    double depth = 0;
    double saturation = 1;
    double gradient = 0;
    double gradientAngle = 0;
    double gradientSpin = 0;
    double colorBrightness = 1;
    double positiveBrightness = 1;
    double negativeBrightness = 1;
    double calmBrightness = 1;
    double t = 0;
};

// The lens effect where the leaned figure meets the canvas edge (for hosts that draw one).
struct OrbLens {
    double zone = 0;
    double gap = 0;
    double flare = 0;
    double split = 0;
    double blur = 0;
    double cy = 0;
};

// Where and how hard the leaned figure presses on the canvas edge.
struct OrbContact {
    double side = 1;
    double x = 0;
    double y0 = 0;
    double y1 = 0;
    double depth = 0;
    double press = 0;
    std::optional<OrbLens> lens;
};

struct OrbFrame {
    std::vector<Dot> dots;
    std::vector<Stroke> strokes;
    std::optional<FrameLight> light;
    std::optional<FrameTube> tube;
    bool square = false;
    std::optional<OrbContact> contact;
};

} // namespace Vocarn
