/*
 * Stores a failed step's code, call and path, and builds its message once, at construction.
 */
#include "PemblitCore/Saving/FileError.h"

#include <cstring>

namespace pemblit {

FileError::FileError(int32_t code, JSString call, JSString path)
    : code(code), call(std::move(call)), path(std::move(path))
{
    // The parameters have been moved from by now, so the text reads the members through this.
    m_what = this->call.utf8() + " " + this->path.utf8() + ": " + std::strerror(code);
}

} // namespace pemblit
