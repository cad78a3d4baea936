#pragma once

#include <QString>

#include <optional>

namespace Pemblit {

// One spoken-request window that may claim free-pen ink.
struct InkThought {
    QString id;
    double start = 0;
    std::optional<double> end; // nil while open

    bool operator==(const InkThought&) const = default;
};

} // namespace Pemblit
