#pragma once

#include "Pemblit/Core/AppModel.h"

#include <QStringList>

namespace Pemblit::apptests {

// The model's options for a run on the canned demo state, with no helper; `more` follows "--demo".
inline AppModel::Options demoOptions(const QStringList& more = {})
{
    AppModel::Options options;
    options.arguments = QStringList{"Pemblit", "--demo"} + more;
    return options;
}

} // namespace Pemblit::apptests
