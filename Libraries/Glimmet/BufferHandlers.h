#pragma once

#include "Glimmet/AudioBlock.h"
#include "Relay/HandlerTable.h"

namespace Glimmet {

// Callbacks for every captured block; called on the capturing thread, outside the table's lock.
using BufferHandlers = Relay::HandlerTable<AudioBlock>;

} // namespace Glimmet
