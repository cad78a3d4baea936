#include "Support/JSONLines.h"

#include "PemblitCore/JS/JSON.h"
#include "Support/FileContents.h"

#include <sstream>
#include <string_view>

namespace pemblit::testsupport {

std::vector<JSValue> JSONLines::parse(const std::string& text)
{
    std::vector<JSValue> values;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        values.push_back(JSON::parse(std::string_view(line)));
    return values;
}

std::vector<JSValue> JSONLines::read(const std::string& path)
{
    return parse(FileContents::read(path));
}

} // namespace pemblit::testsupport
