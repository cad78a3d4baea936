/*
 * Hands out one shared list of stage keys, built on the first call; C++ makes that initialisation
 * thread-safe, and later calls return the same reference.
 */
#include "PemblitCore/Models/Latency.h"

namespace pemblit {

const std::vector<JSString>& Latency::keys()
{
    static const std::vector<JSString> list{
        "inputEndedAt",          "speechEndedAt",   "speechCommittedAt",
        "transcriptReadyAt",     "requestReadyAt",  "interpretationStartedAt",
        "interpretationEndedAt", "queuedAt",        "approvedAt",
        "sourceReadyAt",         "turnRequestedAt", "turnStartedAt",
        "firstChangeAt",         "turnEndedAt",
    };
    return list;
}

} // namespace pemblit
