#pragma once

// Told of every git run of the source locator, once per run before the process is created.

#include "PemblitCore/Engine/Shell/GitRun.h"

#include <memory>
#include <vector>

namespace pemblit {

class GitObserver {
public:
    virtual ~GitObserver() = default;

    virtual std::shared_ptr<GitRun> spawned(const JSString& executable, const std::vector<JSString>& args,
                                            const JSString& cwd, double timeout) = 0;
};

} // namespace pemblit
