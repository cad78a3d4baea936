#pragma once

// The environment the helper runs with: ours, with PATH rebuilt so that Node.js and the coding
// agents' install folders come first, and without OPENAI_API_KEY (the key goes by "setKey").

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Pemblit {

class HelperEnvironment {
public:
    using Environment = std::map<std::string, std::string>;
    using IsExecutable = std::function<bool(const std::string& path)>;

    // Places a Node.js executable is looked for, most preferred first.
    static std::vector<std::string> nodeCandidates(const std::string& home);
    // Folders the agents and their tool managers install programs into.
    static std::vector<std::string> agentFolders(const std::string& home);
    // The folder of the first executable candidate.
    static std::optional<std::string> nodeFolder(const std::string& home, const IsExecutable& isExecutable);
    static Environment compose(const Environment& current, const std::string& home, const IsExecutable& isExecutable);

    // The npm prefix's bin folder from the text of an .npmrc.
    static std::optional<std::string> npmFolder(const std::string& npmrc, const std::string& home);
    // Direct children of a folder, newest version first (digit runs compare as numbers).
    static std::vector<std::string> versionEntries(const std::string& folder);
    // Negative, zero or positive like strcmp, with digit runs compared by value.
    static int numericCompare(const std::string& a, const std::string& b);

    static Environment processEnvironment();
    static bool isExecutableFile(const std::string& path);
};

} // namespace Pemblit
