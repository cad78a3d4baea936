#include "Pemblit/ScreenCapture/TesseractLibrary.h"

#include <dlfcn.h>

#include <cstdio>

namespace Pemblit {

namespace {

template <typename Call>
bool bind(void* library, Call& call, const char* name)
{
    call = reinterpret_cast<Call>(dlsym(library, name));
    return call != nullptr;
}

const TesseractLibrary* load()
{
    // Its own symbols stay out of the program's scope; the soname is the build's, found as a linked one is.
    void* library = dlopen(PEMBLIT_TESSERACT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "Pemblit: text recognition is off: %s\n", dlerror());
        return nullptr;
    }
    static TesseractLibrary t;
    const bool complete = bind(library, t.create, "TessBaseAPICreate") &&
                          bind(library, t.destroy, "TessBaseAPIDelete") &&
                          bind(library, t.init, "TessBaseAPIInit4") &&
                          bind(library, t.setPageSegMode, "TessBaseAPISetPageSegMode") &&
                          bind(library, t.setVariable, "TessBaseAPISetVariable") &&
                          bind(library, t.setImage, "TessBaseAPISetImage") &&
                          bind(library, t.setSourceResolution, "TessBaseAPISetSourceResolution") &&
                          bind(library, t.recognize, "TessBaseAPIRecognize") &&
                          bind(library, t.iterator, "TessBaseAPIGetIterator") &&
                          bind(library, t.clear, "TessBaseAPIClear") &&
                          bind(library, t.deleteIterator, "TessResultIteratorDelete") &&
                          bind(library, t.next, "TessResultIteratorNext") &&
                          bind(library, t.text, "TessResultIteratorGetUTF8Text") &&
                          bind(library, t.pageIterator, "TessResultIteratorGetPageIteratorConst") &&
                          bind(library, t.isAtBeginningOf, "TessPageIteratorIsAtBeginningOf") &&
                          bind(library, t.boundingBox, "TessPageIteratorBoundingBox") &&
                          bind(library, t.deleteText, "TessDeleteText") &&
                          bind(library, t.confidence, "TessResultIteratorConfidence") &&
                          bind(library, t.setMaxActiveLevels, "omp_set_max_active_levels");
    if (!complete) {
        std::fprintf(stderr, "Pemblit: text recognition is off: %s lacks a call it needs\n", PEMBLIT_TESSERACT_LIBRARY);
        return nullptr;
    }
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
    // The runtime reads OMP_THREAD_LIMIT only when it is loaded; no active levels is the run-time
    // way to the same end, and it is kept per thread.
    if (const TesseractLibrary* t = get())
        t->setMaxActiveLevels(0);
}

} // namespace Pemblit
