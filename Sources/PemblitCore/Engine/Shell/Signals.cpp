/*
 * Turns a signal number into its name by searching a fixed table, and builds a name from the
 * number when the table has none.
 */
#include "PemblitCore/Engine/Shell/Signals.h"

#include <csignal>
#include <string>
#include <utility>

namespace pemblit {

JSString Signals::name(int32_t signal)
{
    // The numbers come from the platform's own macros, as they differ between systems. SIGSTKFLT
    // and SIGPWR are not defined everywhere, so the table needs a platform that has them. The
    // first match wins.
    static const std::pair<int, const char*> table[] = {
        {SIGHUP, "SIGHUP"},       {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"},   {SIGILL, "SIGILL"},
        {SIGTRAP, "SIGTRAP"},     {SIGABRT, "SIGABRT"}, {SIGFPE, "SIGFPE"},     {SIGKILL, "SIGKILL"},
        {SIGBUS, "SIGBUS"},       {SIGSEGV, "SIGSEGV"}, {SIGSYS, "SIGSYS"},     {SIGPIPE, "SIGPIPE"},
        {SIGALRM, "SIGALRM"},     {SIGTERM, "SIGTERM"}, {SIGURG, "SIGURG"},     {SIGSTOP, "SIGSTOP"},
        {SIGTSTP, "SIGTSTP"},     {SIGCONT, "SIGCONT"}, {SIGCHLD, "SIGCHLD"},   {SIGTTIN, "SIGTTIN"},
        {SIGTTOU, "SIGTTOU"},     {SIGIO, "SIGIO"},     {SIGXCPU, "SIGXCPU"},   {SIGXFSZ, "SIGXFSZ"},
        {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"}, {SIGWINCH, "SIGWINCH"}, {SIGUSR1, "SIGUSR1"},
        {SIGUSR2, "SIGUSR2"},     {SIGSTKFLT, "SIGSTKFLT"}, {SIGPWR, "SIGPWR"},
    };
    for (const auto& [number, text] : table)
        if (number == signal) return JSString(text);
    // Signal 0, for example, gives "SIG0".
    return JSString("SIG" + std::to_string(signal));
}

} // namespace pemblit
