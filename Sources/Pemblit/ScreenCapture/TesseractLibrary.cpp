#include "Pemblit/ScreenCapture/TesseractLibrary.h"

namespace Pemblit {

// Loaded on first use: linked, the engine and its libraries would load with the program.
TesseractLibrary::TesseractLibrary() : LateCalls(PEMBLIT_TESSERACT_LIBRARY, "text recognition") {}

void TesseractLibrary::serialOnThisThread()
{
    // The runtime reads OMP_THREAD_LIMIT only when it is loaded, which Qt's own libraries do first;
    // no active levels is the run-time way to the same end, and it is kept per thread.
    if (const TesseractLibrary* t = get()) t->setMaxActiveLevels(0);
}

} // namespace Pemblit
