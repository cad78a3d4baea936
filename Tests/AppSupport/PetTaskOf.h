#pragma once

#include "Pemblit/State/PetTask.h"

#include <optional>
#include <string>
#include <utility>

namespace Pemblit::testsupport {

// A task for a test's state: the fields most tests set, the rest left unset.
inline PetTask petTask(std::string id, std::string title, std::string status,
                       std::optional<double> createdAt = std::nullopt)
{
    PetTask task;
    task.id = std::move(id);
    task.title = std::move(title);
    task.status = std::move(status);
    task.createdAt = createdAt;
    return task;
}

} // namespace Pemblit::testsupport
