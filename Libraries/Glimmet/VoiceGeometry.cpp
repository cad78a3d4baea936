/*
 * Chooses the shape constants for a glow type in a dark or light theme. It starts from the
 * defaults in the struct and lets the type's case override some of them. A changed default
 * therefore also reaches the types that do not set that field.
 */
#include "Glimmet/VoiceGeometry.h"

namespace Glimmet {

VoiceGeometry VoiceGeometry::resolve(VoiceGlowType type, bool dark)
{
    VoiceGeometry g; // the standard glow
    switch (type) {
    case VoiceGlowType::standard:
        g.reach = dark ? 1.2 : 1.8;
        g.spread = dark ? 1.05 : 0.8;
        g.bandStrength = dark ? 1.55 : 1.7;
        // At 0 VoiceGlowBand draws no wash, leaving the band alone in dark themes.
        g.coreLight = dark ? 0 : 1.8;
        if (dark)
            g.brightness = 1.15;
        break;
    case VoiceGlowType::pill:
        g.scale = 0.45;
        g.glowSize = 0.95;
        g.strokeOpacity = 1.2;
        g.innerOpacity = 0.85;
        g.reach = 1.35;
        g.spread = 1.1;
        g.flow = 0;
        g.bend = 23;
        g.bandStrength = dark ? 1.55 : 2;
        g.bandWidth = 1.85;
        g.bandCurve = 1.95;
        g.bandSpread = 0.38;
        // Negative offsets lower the band's baseline: here 16 points below the bottom edge.
        g.bandOffset = -16;
        // Without a tail the band covers just its bell instead of the whole width.
        g.bandTail = 0;
        g.glowHeight = 0.95;
        g.lobeSpacing = 0.45;
        g.rangeWidth = 0.8;
        g.rangeHeight = 0.7;
        g.softness = 0.88;
        g.coreSize = 0.25;
        g.coreLight = dark ? 0 : 1.8;
        g.strokeScale = 1.25;
        g.innerScale = 0.95;
        g.bloomScale = 1.05;
        g.bloomHeight = 2.25;
        if (dark) {
            g.brightness = 1.35;
            g.saturation = 1.5;
        }
        break;
    case VoiceGlowType::mobile:
        g.scale = 1.25;
        g.reach = 3;
        g.spread = 0.45;
        g.flow = 60;
        g.bend = 70;
        g.bandStrength = dark ? 1.8 : 1.7;
        g.bandWidth = 2.4;
        g.bandCurve = 1.55;
        g.bandSpread = 0.9;
        g.bandOffset = -50;
        g.bandTail = 0.62;
        g.bandTailPosition = 0.42;
        g.bandTailCurve = 2.7;
        g.bandTailOverflow = 22;
        g.glowWidth = 1.15;
        g.glowHeight = 2.1;
        g.lobeSpacing = 1.35;
        g.rangeWidth = 1.25;
        g.rangeHeight = 1.2;
        g.softness = 1.1;
        g.coreLight = dark ? 0 : 1.8;
        if (dark) {
            g.brightness = 1.2;
            g.saturation = 1.5;
        }
        // Set in both themes, whereas the other two types leave it empty.
        g.strength = 1;
        break;
    }
    // A value outside the three cases comes back with the plain defaults.
    return g;
}

} // namespace Glimmet
