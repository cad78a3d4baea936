#pragma once

#include "Pemblit/App/AppViews.h"
#include "Pemblit/Core/AppModel.h"

#include <QSize>
#include <QStringList>

namespace Pemblit::apptests {

// The model's options for a run on the canned demo state, with no helper; `more` follows "--demo".
inline AppModel::Options demoOptions(const QStringList& more = {})
{
    AppModel::Options options;
    options.arguments = QStringList{"Pemblit", "--demo"} + more;
    return options;
}

// Views whose pet panel content is as large as `content` is at each layout.
inline AppViews panelContentOf(const QSize& content)
{
    AppViews views;
    views.petPanelSize = [&content](AppModel&, int) { return content; };
    return views;
}

} // namespace Pemblit::apptests
