#pragma once

namespace Pemblit {

// A shared library loaded when a feature is first used rather than with the program (linked, it and
// the libraries it needs would all load at the start). Found by its soname, as a linked one is; its
// symbols stay out of the program's scope. It stays loaded.
class LateLibrary {
public:
    // `feature` names what is off without it, for the one line on standard error.
    LateLibrary(const char* soname, const char* feature);

    // Sets `call` to the library's function `name`; false (and a line on standard error) where the
    // library or the function is missing.
    template <typename Call> bool bind(Call& call, const char* name) const
    {
        call = reinterpret_cast<Call>(find(name));
        return call != nullptr;
    }

private:
    void* find(const char* name) const;

    void* m_library = nullptr;
    const char* m_soname;
    const char* m_feature;
};

} // namespace Pemblit
