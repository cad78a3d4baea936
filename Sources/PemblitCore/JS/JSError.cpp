/*
 * Turns errors into text for callers that hold an exception object or only an exception_ptr.
 */
#include "PemblitCore/JS/JSError.h"

namespace pemblit {

const char* JSError::what() const noexcept
{
    // Building the text can throw, which noexcept would turn into termination.
    try {
        m_what = description();
    } catch (...) {
        return "JSError";
    }
    return m_what.c_str();
}

std::string describeError(const std::exception_ptr& error)
{
    if (!error)
        return "Unknown error";
    try {
        std::rethrow_exception(error);
    } catch (const JSError& e) {
        return e.description();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

} // namespace pemblit
