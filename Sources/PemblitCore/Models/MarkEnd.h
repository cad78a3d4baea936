#pragma once

// One end of an arrow mark, with the texts the application found there.

#include "PemblitCore/Models/ObjectModel.h"

namespace pemblit {

class MarkEnd : public ObjectModel<MarkEnd> {
public:
    using ObjectModel::ObjectModel;

    PEMBLIT_MEMBER(double, x, setX)
    PEMBLIT_MEMBER(double, y, setY)
    PEMBLIT_MEMBER(std::vector<JSString>, text, setText)
};

} // namespace pemblit
