#include "PemblitCore/Agents/PosixSpawner.h"

#include "PemblitCore/Agents/NodeArguments.h"
#include "PemblitCore/Agents/PosixChild.h"

#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace pemblit {

void PosixSpawner::validate(const std::vector<JSString>& args, const std::optional<JSString>& cwd)
{
    if (auto error = NodeArguments::spawnError(args, cwd.value_or(JSString()))) throw *error;
}

std::variant<std::string, int> PosixSpawner::resolve(const JSString& command,
                                                     const std::map<JSString, JSString>& environment)
{
    // Every candidate is made absolute against the helper's own folder: the child changes to the
    // project's folder before it executes, and a relative name would then run a program that the
    // project itself provides.
    const auto absolute = [](std::string candidate) {
        if (candidate.empty() || candidate[0] == '/') return candidate;
        char* here = ::getcwd(nullptr, 0);
        if (!here) return std::string();
        std::string joined = std::string(here) + "/" + candidate;
        std::free(here);
        return joined;
    };
    std::string name = command.utf8();
    if (name.find('/') != std::string::npos) {
        name = absolute(name);
        if (name.empty()) return ENOENT;
        if (::access(name.c_str(), X_OK) == 0) return name;
        return errno;
    }
    auto found = environment.find(JSString("PATH"));
    std::string path = found == environment.end() ? std::string("/usr/bin:/bin") : found->second.utf8();
    bool sawNonExecutable = false;
    size_t start = 0;
    while (true) {
        size_t colon = path.find(':', start);
        std::string entry =
            path.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        std::string candidate = absolute(entry.empty() ? name : entry + "/" + name);
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
            sawNonExecutable = true;
        }
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return sawNonExecutable ? EACCES : ENOENT;
}

std::shared_ptr<ChildProcess> PosixSpawner::spawn(const JSString& command, const std::vector<JSString>& args,
                                                  const SpawnOptions& options, JSLoop& loop)
{
    validate(args, options.cwd);
    // A write to a child that has gone must fail with EPIPE, not end the helper.
    static const bool ignored = [] {
        ::signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    (void)ignored;
    auto child = std::make_shared<PosixChild>(command, loop, options.stdio == SpawnOptions::Stdio::pipe);
    child->start(args, options);
    return child;
}

} // namespace pemblit
