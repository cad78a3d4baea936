#pragma once

#include "Moppetry/BotAvatarMaterial.h"
#include "Moppetry/BotColor.h"
#include "Moppetry/PlasticRig.h"
#include "Moppetry/PlasticState.h"

#include <QBrush>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <string>
#include <vector>

namespace Moppetry {

class BotAvatarForm;

using Vec3 = std::array<double, 3>;

// The lighting frame of one view, in the body's own normal space.
struct BotAvatarCapFrame {
    Vec3 L; // key light
    Vec3 V; // view
    Vec3 H; // half vector of light and view (specular lobes)
    Vec3 U; // window side axis
    Vec3 W; // window second side axis
    Vec3 A; // window axis
    Vec3 B; // environment (sky) direction
};

inline constexpr double E_XY = 0.6691306063588582;
inline constexpr double E_Z = 0.7431448254773942;

// Draws the plastic body for one outline and returns true, or returns false when its form is not
// baked yet (the caller then draws another finish for this frame).
bool drawPlasticCap(QPainter& painter, const QPainterPath& path, const std::string& key, const PlasticRig& rig,
                    PlasticState& st, const BotColor& base, const BotAvatarMaterial& mat, bool merged);

BotAvatarCapFrame capFrame(const PlasticRig& rig);
void buildMatcap(std::vector<float>& mc, const Vec3& baseLinear, const BotAvatarCapFrame& frame,
                 const BotAvatarMaterial& mat);
Vec3 sampleMatcap(const std::vector<float>& mc, double x, double y);
void shadeTexels(const BotAvatarForm& form, const std::vector<float>& mc, uint8_t* out, std::size_t bytesPerLine,
                 const std::array<float, 256>& aoMul);
QBrush sideGradient(const std::vector<float>& mc, double z, double darken);

// Power tables (j/1024)^k, cached by exponent (emptied above 16 tables).
std::shared_ptr<const std::vector<double>> powLut(int k);
std::size_t powLutCacheSize();
// Specular exponents of a spread: k1 and k2.
std::pair<int, int> specularExponents(double spread);

} // namespace Moppetry
