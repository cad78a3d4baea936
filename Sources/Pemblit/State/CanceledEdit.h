#pragma once

#include "Pemblit/State/DecodeError.h"
#include "PemblitCore/JS/JSValue.h"

#include <string>

namespace Pemblit {

// The last cancelled edit while it can still be undone; `until` in ms since 1970.
struct CanceledEdit {
    std::string id;
    double until = 0;

    static CanceledEdit decode(const pemblit::JSValue& value);
    pemblit::JSValue toJSON() const;
    bool operator==(const CanceledEdit&) const = default;
};

} // namespace Pemblit
