/*
 * Resolves the geometry for a type and theme, lays the options over it, then multiplies the scale
 * into the size-like fields. Overrides come first, so they are scaled too: a flow option of 10 at
 * scale 0.5 ends up as 5.
 */
#include "Glimmet/VoiceGlowConfig.h"

#include "Glimmet/VoiceGlowStyle.h"

#include <algorithm>
#include <cmath>

namespace Glimmet {

VoiceGlowConfig VoiceGlowConfig::make(VoiceGlowType type, bool dark, VoiceGlowColorVariant variant,
                                      double cornerRadius, bool reducedMotion, const VoiceGlowOptions& options)
{
    VoiceGeometry g = VoiceGeometry::resolve(type, dark);
    // Unset, infinite and NaN options leave the resolved value alone.
    auto over = [](double& field, const std::optional<double>& value) {
        if (value && std::isfinite(*value))
            field = *value;
    };
    over(g.scale, options.scale);
    over(g.reach, options.reach);
    over(g.spread, options.spread);
    over(g.flow, options.flow);
    over(g.bend, options.bend);
    over(g.bandStrength, options.bandStrength);
    over(g.bandWidth, options.bandWidth);

    const double u = std::max(g.scale, 0.05);
    g.scale = u;
    for (double* field : {&g.glowSize, &g.flow, &g.bend, &g.bandWidth, &g.bandOffset, &g.bandTailOverflow,
                          &g.glowWidth, &g.glowHeight, &g.lobeSpacing, &g.rangeWidth, &g.rangeHeight, &g.coreSize})
        *field *= u;
    return VoiceGlowConfig{g, options, dark, variant, std::isfinite(cornerRadius) ? cornerRadius : 0, reducedMotion};
}

std::vector<VoiceGlowColor> VoiceGlowConfig::baseColors() const
{
    std::vector<VoiceGlowColor> colors = VoiceGlowStyle::palette(colorVariant, dark);
    // Colours replace the palette by index. The palette fixes the count: surplus custom colours
    // are ignored, and missing ones keep the palette's entry.
    if (options.colors)
        for (std::size_t i = 0; i < colors.size() && i < options.colors->size(); ++i)
            colors[i] = (*options.colors)[i];
    return colors;
}

} // namespace Glimmet
