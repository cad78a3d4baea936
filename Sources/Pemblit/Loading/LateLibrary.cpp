/*
 * Loads a shared library at run time and looks up its functions. What is missing costs one feature
 * and a line on standard error, not the program's start.
 */
#include "Pemblit/Loading/LateLibrary.h"

#include <dlfcn.h>

#include <cstdio>

namespace Pemblit {

LateLibrary::LateLibrary(const char* soname, const char* feature)
    : m_library(dlopen(soname, RTLD_NOW | RTLD_LOCAL)), m_soname(soname), m_feature(feature)
{
    if (!m_library)
        std::fprintf(stderr, "Pemblit: %s is off: %s\n", m_feature, dlerror());
}

void* LateLibrary::find(const char* name) const
{
    // The constructor has already reported the missing library.
    if (!m_library)
        return nullptr;
    void* found = dlsym(m_library, name);
    if (!found)
        std::fprintf(stderr, "Pemblit: %s is off: %s has no %s\n", m_feature, m_soname, name);
    return found;
}

} // namespace Pemblit
