#pragma once

// One piece of visual context of a spoken request: a screenshot or an ink mark. The
// engine builds contexts from the application's "screen" and "mark" messages; prompt
// assembly and the source locator read them.

#include "PemblitCore/Models/ContextKind.h"
#include "PemblitCore/Models/DisplayFrame.h"
#include "PemblitCore/Models/MarkEnd.h"
#include "PemblitCore/Models/MarkShape.h"
#include "PemblitCore/Models/ObjectModel.h"

namespace pemblit {

class Context : public ObjectModel<Context> {
public:
    // Both ends of an arrow mark.
    class Arrow : public ObjectModel<Arrow> {
    public:
        using ObjectModel::ObjectModel;

        PEMBLIT_MEMBER(MarkEnd, tail, setTail)
        PEMBLIT_MEMBER(MarkEnd, head, setHead)
    };

    using ObjectModel::ObjectModel;

    PEMBLIT_MEMBER(JSString, kind, setKind)
    PEMBLIT_MEMBER(double, at, setAt)
    PEMBLIT_MEMBER(JSString, title, setTitle)
    PEMBLIT_MEMBER(JSString, imagePath, setImagePath)
    PEMBLIT_MEMBER(JSString, imageData, setImageData)
    PEMBLIT_MEMBER(std::vector<JSString>, nearbyText, setNearbyText)
    // Kept exactly as the application sent it.
    PEMBLIT_VALUE_MEMBER(viewport, setViewport)
    PEMBLIT_MEMBER(DisplayFrame, display, setDisplay)
    PEMBLIT_MEMBER(JSString, requestId, setRequestId)
    PEMBLIT_MEMBER(double, number, setNumber)
    PEMBLIT_MEMBER(JSString, shape, setShape)
    PEMBLIT_MEMBER(std::vector<JSString>, lineText, setLineText)
    PEMBLIT_MEMBER(Arrow, arrow, setArrow)
    PEMBLIT_MEMBER(JSString, plainPath, setPlainPath)
    PEMBLIT_MEMBER(JSString, plainData, setPlainData)
    PEMBLIT_MEMBER(double, startedAt, setStartedAt)
    PEMBLIT_MEMBER(DisplayFrame, bounds, setBounds)
    PEMBLIT_MEMBER(JSString, framePath, setFramePath)
    PEMBLIT_MEMBER(JSString, frameData, setFrameData)
    PEMBLIT_MEMBER(double, secondsIntoRequest, setSecondsIntoRequest)

    // Exact code-unit comparison, unlike the canonical reads below.
    bool isMark() const;
    bool isScreen() const;
    PEMBLIT_CASE_MEMBER(ContextKind, kind, knownKind)
    PEMBLIT_CASE_MEMBER(MarkShape, shape, knownShape)
};

} // namespace pemblit
