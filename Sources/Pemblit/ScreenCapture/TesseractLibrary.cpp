#include "Pemblit/ScreenCapture/TesseractLibrary.h"

#include "Pemblit/Loading/LateLibrary.h"

namespace Pemblit {

namespace {

const TesseractLibrary* load()
{
    const LateLibrary library(PEMBLIT_TESSERACT_LIBRARY, "text recognition");
    static TesseractLibrary t;
    const bool complete = library.bind(t.create, "TessBaseAPICreate") &&
                          library.bind(t.destroy, "TessBaseAPIDelete") &&
                          library.bind(t.init, "TessBaseAPIInit4") &&
                          library.bind(t.setPageSegMode, "TessBaseAPISetPageSegMode") &&
                          library.bind(t.setVariable, "TessBaseAPISetVariable") &&
                          library.bind(t.setImage, "TessBaseAPISetImage") &&
                          library.bind(t.setSourceResolution, "TessBaseAPISetSourceResolution") &&
                          library.bind(t.recognize, "TessBaseAPIRecognize") &&
                          library.bind(t.iterator, "TessBaseAPIGetIterator") &&
                          library.bind(t.clear, "TessBaseAPIClear") &&
                          library.bind(t.deleteIterator, "TessResultIteratorDelete") &&
                          library.bind(t.next, "TessResultIteratorNext") &&
                          library.bind(t.text, "TessResultIteratorGetUTF8Text") &&
                          library.bind(t.pageIterator, "TessResultIteratorGetPageIteratorConst") &&
                          library.bind(t.isAtBeginningOf, "TessPageIteratorIsAtBeginningOf") &&
                          library.bind(t.boundingBox, "TessPageIteratorBoundingBox") &&
                          library.bind(t.deleteText, "TessDeleteText") &&
                          library.bind(t.confidence, "TessResultIteratorConfidence") &&
                          library.bind(t.setMaxActiveLevels, "omp_set_max_active_levels");
    if (!complete)
        return nullptr;
    return &t;
}

} // namespace

const TesseractLibrary* TesseractLibrary::get()
{
    // Loaded on first use: linked, the engine and its libraries would load with the program.
    static const TesseractLibrary* library = load();
    return library;
}

void TesseractLibrary::serialOnThisThread()
{
    // The runtime reads OMP_THREAD_LIMIT only when it is loaded, which Qt's own libraries do first;
    // no active levels is the run-time way to the same end, and it is kept per thread.
    if (const TesseractLibrary* t = get())
        t->setMaxActiveLevels(0);
}

} // namespace Pemblit
