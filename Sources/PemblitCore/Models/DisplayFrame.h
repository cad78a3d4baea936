#pragma once

// A rectangle as the application reports it (display frames and mark bounds).

#include "PemblitCore/Models/ObjectModel.h"

namespace pemblit {

class DisplayFrame : public ObjectModel<DisplayFrame> {
public:
    using ObjectModel::ObjectModel;

    PEMBLIT_MEMBER(double, x, setX)
    PEMBLIT_MEMBER(double, y, setY)
    PEMBLIT_MEMBER(double, width, setWidth)
    PEMBLIT_MEMBER(double, height, setHeight)
};

} // namespace pemblit
