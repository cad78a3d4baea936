#include "Pemblit/ScreenCapture/TesseractLibrary.h"

#include <omp.h>

namespace Pemblit {

const TesseractLibrary* TesseractLibrary::get()
{
    static const TesseractLibrary* library = [] {
        static const TesseractLibrary t{&TessBaseAPICreate,
                                        &TessBaseAPIDelete,
                                        &TessBaseAPIInit4,
                                        &TessBaseAPISetPageSegMode,
                                        &TessBaseAPISetVariable,
                                        &TessBaseAPISetImage,
                                        &TessBaseAPISetSourceResolution,
                                        &TessBaseAPIRecognize,
                                        &TessBaseAPIGetIterator,
                                        &TessBaseAPIClear,
                                        &TessResultIteratorDelete,
                                        &TessResultIteratorNext,
                                        &TessResultIteratorGetUTF8Text,
                                        &TessResultIteratorGetPageIteratorConst,
                                        &TessPageIteratorIsAtBeginningOf,
                                        &TessPageIteratorBoundingBox,
                                        &TessDeleteText,
                                        &TessResultIteratorConfidence};
        return &t;
    }();
    return library;
}

void TesseractLibrary::serialOnThisThread()
{
    // The runtime reads OMP_THREAD_LIMIT only when it is loaded, which Qt's own libraries do first;
    // no active levels is the run-time way to the same end, and it is kept per thread.
    omp_set_max_active_levels(0);
}

} // namespace Pemblit
