#pragma once

// Time stamps of the stages of one task, as numbers under the keys of `keys()`. Any other
// key reads and writes the same way.

#include "PemblitCore/Models/ObjectModel.h"

#include <vector>

namespace pemblit {

class Latency : public ObjectModel<Latency> {
public:
    using ObjectModel::ObjectModel;

    // The fourteen stage keys, in pipeline order; built once.
    static const std::vector<JSString>& keys();

    std::optional<double> time(const JSString& key) const { return Members::number(object, key); }
    void setTime(const JSString& key, std::optional<double> value) { Members::setNumber(object, key, value); }
};

} // namespace pemblit
