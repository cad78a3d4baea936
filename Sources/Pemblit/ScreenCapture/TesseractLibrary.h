#pragma once

#include "Pemblit/Loading/LateCall.h"

#include <tesseract/capi.h>

namespace Pemblit {

// The libtesseract calls recognition uses, from the library loaded on first use.
struct TesseractLibrary : LateCalls {
    TesseractLibrary();

    LateCall<decltype(TessBaseAPICreate)> create{*this, "TessBaseAPICreate"};
    LateCall<decltype(TessBaseAPIDelete)> destroy{*this, "TessBaseAPIDelete"};
    LateCall<decltype(TessBaseAPIInit4)> init{*this, "TessBaseAPIInit4"};
    LateCall<decltype(TessBaseAPISetPageSegMode)> setPageSegMode{*this, "TessBaseAPISetPageSegMode"};
    LateCall<decltype(TessBaseAPISetVariable)> setVariable{*this, "TessBaseAPISetVariable"};
    LateCall<decltype(TessBaseAPISetImage)> setImage{*this, "TessBaseAPISetImage"};
    LateCall<decltype(TessBaseAPISetSourceResolution)> setSourceResolution{*this, "TessBaseAPISetSourceResolution"};
    LateCall<decltype(TessBaseAPIRecognize)> recognize{*this, "TessBaseAPIRecognize"};
    LateCall<decltype(TessBaseAPIGetIterator)> iterator{*this, "TessBaseAPIGetIterator"};
    LateCall<decltype(TessBaseAPIClear)> clear{*this, "TessBaseAPIClear"};
    LateCall<decltype(TessResultIteratorDelete)> deleteIterator{*this, "TessResultIteratorDelete"};
    LateCall<decltype(TessResultIteratorNext)> next{*this, "TessResultIteratorNext"};
    LateCall<decltype(TessResultIteratorGetUTF8Text)> text{*this, "TessResultIteratorGetUTF8Text"};
    LateCall<decltype(TessResultIteratorGetPageIteratorConst)> pageIterator{*this, "TessResultIteratorGetPageIteratorConst"};
    LateCall<decltype(TessPageIteratorIsAtBeginningOf)> isAtBeginningOf{*this, "TessPageIteratorIsAtBeginningOf"};
    LateCall<decltype(TessPageIteratorBoundingBox)> boundingBox{*this, "TessPageIteratorBoundingBox"};
    LateCall<decltype(TessDeleteText)> deleteText{*this, "TessDeleteText"};
    LateCall<decltype(TessResultIteratorConfidence)> confidence{*this, "TessResultIteratorConfidence"};
    // The engine's OpenMP runtime, which comes with it.
    LateCall<void(int)> setMaxActiveLevels{*this, "omp_set_max_active_levels"};

    // Null where the library or one of its calls is missing (then nothing is recognised).
    static const TesseractLibrary* get() { return loaded<TesseractLibrary>(); }
    // Runs the engine's parallel regions on the calling thread alone. Recognition already runs strips
    // side by side; each engine's own team of spinning worker threads would oversubscribe the
    // processor many times over (five times slower on a busy machine).
    static void serialOnThisThread();
};

} // namespace Pemblit
