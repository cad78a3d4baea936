#pragma once

#include <QString>

namespace Pemblit {

// The one font family the program ships. Text metrics must not depend on the fonts of the
// machine, so the program and every test that measures or draws text register it first.
class AppFont {
public:
    // Registers the shipped faces with the font database (once per process) and makes the
    // family the application's default font when a QGuiApplication exists. Returns false when
    // a face could not be loaded.
    static bool install();
    static QString family();     // "DejaVu Sans"
    static QString monoFamily(); // "DejaVu Sans Mono"
};

} // namespace Pemblit
