/*
 * Turns a theme into a Qt widget palette and installs it application-wide. The theme's colours are
 * converted once, then written role by role into each colour group; apply() builds a fresh palette
 * on every call, so a changed theme shows only after another call.
 */
#include "Pemblit/App/AppAppearance.h"

#include "Pemblit/Theme/Palette.h"

#include <QApplication>

namespace Pemblit {

QPalette AppAppearance::palette(const Theme& theme)
{
    const QColor background = Palette::color(theme.background);
    const QColor surface = Palette::color(theme.surface);
    const QColor raised = Palette::color(theme.raised);
    const QColor text = Palette::color(theme.text);
    const QColor secondary = Palette::color(theme.secondary);
    const QColor tertiary = Palette::color(theme.tertiary);
    const QColor accent = Palette::color(theme.accent);
    const QColor onAccent = Palette::color(theme.onAccent);

    // Roles not set in the loop keep what a default-constructed palette gives them.
    QPalette p;
    // setColor with a group changes that group alone, so a group left out of this list would miss
    // the theme.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        p.setColor(group, QPalette::Window, background);
        // Disabled text drops to tertiary: a disabled button gets tertiary ButtonText on the same
        // raised Button colour as an active one.
        p.setColor(group, QPalette::WindowText, disabled ? tertiary : text);
        p.setColor(group, QPalette::Base, surface);
        p.setColor(group, QPalette::AlternateBase, raised);
        p.setColor(group, QPalette::Button, raised);
        p.setColor(group, QPalette::ButtonText, disabled ? tertiary : text);
        p.setColor(group, QPalette::Text, disabled ? tertiary : text);
        p.setColor(group, QPalette::BrightText, onAccent);
        p.setColor(group, QPalette::PlaceholderText, tertiary);
        p.setColor(group, QPalette::ToolTipBase, raised);
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::Highlight, accent);
        p.setColor(group, QPalette::HighlightedText, onAccent);
        p.setColor(group, QPalette::Link, accent);
        p.setColor(group, QPalette::Mid, secondary);
    }
    return p;
}

void AppAppearance::apply(const Theme& theme)
{
    QApplication::setPalette(palette(theme));
}

} // namespace Pemblit
