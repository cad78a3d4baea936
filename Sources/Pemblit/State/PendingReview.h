/*
 * Declares the review record that a PetTask carries in its optional `review` field, with
 * conversions to and from JSON.
 */
#pragma once

#include "Pemblit/State/DecodeError.h"
#include "PemblitCore/JS/JSValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Pemblit {

// Marks and screenshots of a pending task, shown while its countdown runs.
struct PendingReview {
    struct Mark {
        int64_t number = 0;
        std::string shape;
        std::string heading;
        // The one field of a mark that may be absent.
        std::optional<std::string> imagePath;

        static Mark decode(const pemblit::JSValue& value);
        pemblit::JSValue toJSON() const;
        bool operator==(const Mark&) const = default;
    };

    std::vector<Mark> marks;
    int64_t screenshots = 0;

    static PendingReview decode(const pemblit::JSValue& value);
    pemblit::JSValue toJSON() const;
    // Compares the marks in order, so the same marks in another order make a different review.
    bool operator==(const PendingReview&) const = default;
};

} // namespace Pemblit
