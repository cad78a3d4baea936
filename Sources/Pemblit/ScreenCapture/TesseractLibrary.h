#pragma once

#include <tesseract/capi.h>

namespace Pemblit {

// The libtesseract calls recognition uses, from the library loaded on first use.
struct TesseractLibrary {
    decltype(&TessBaseAPICreate) create = nullptr;
    decltype(&TessBaseAPIDelete) destroy = nullptr;
    decltype(&TessBaseAPIInit4) init = nullptr;
    decltype(&TessBaseAPISetPageSegMode) setPageSegMode = nullptr;
    decltype(&TessBaseAPISetVariable) setVariable = nullptr;
    decltype(&TessBaseAPISetImage) setImage = nullptr;
    decltype(&TessBaseAPISetSourceResolution) setSourceResolution = nullptr;
    decltype(&TessBaseAPIRecognize) recognize = nullptr;
    decltype(&TessBaseAPIGetIterator) iterator = nullptr;
    decltype(&TessBaseAPIClear) clear = nullptr;
    decltype(&TessResultIteratorDelete) deleteIterator = nullptr;
    decltype(&TessResultIteratorNext) next = nullptr;
    decltype(&TessResultIteratorGetUTF8Text) text = nullptr;
    decltype(&TessResultIteratorGetPageIteratorConst) pageIterator = nullptr;
    decltype(&TessPageIteratorIsAtBeginningOf) isAtBeginningOf = nullptr;
    decltype(&TessPageIteratorBoundingBox) boundingBox = nullptr;
    decltype(&TessDeleteText) deleteText = nullptr;
    decltype(&TessResultIteratorConfidence) confidence = nullptr;
    // The engine's OpenMP runtime, which comes with it.
    void (*setMaxActiveLevels)(int) = nullptr;

    // Null where the library or one of its calls is missing (then nothing is recognised).
    static const TesseractLibrary* get();
    // Runs the engine's parallel regions on the calling thread alone. Recognition already runs strips
    // side by side; each engine's own team of spinning worker threads would oversubscribe the
    // processor many times over (five times slower on a busy machine).
    static void serialOnThisThread();
};

} // namespace Pemblit
