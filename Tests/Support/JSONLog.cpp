#include "Support/JSONLog.h"

#include "PemblitCore/JS/JSON.h"
#include "Support/FileContents.h"

#include <sstream>
#include <string_view>

namespace pemblit::testsupport {

std::vector<JSValue> JSONLog::parse(const std::string& text)
{
    std::vector<JSValue> values;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        values.push_back(JSON::parse(std::string_view(line)));
    return values;
}

std::vector<JSValue> JSONLog::read(const std::string& path)
{
    return parse(FileContents::read(path));
}

std::string JSONLog::text(const JSValue& value)
{
    return value.isString() ? value.jsString().utf8() : std::string();
}

size_t JSONLog::length(const JSValue& array)
{
    const JSArray* elements = array.arrayValue();
    return elements ? elements->size() : 0;
}

JSValue JSONLog::element(const JSValue& array, size_t index)
{
    const JSArray* elements = array.arrayValue();
    return elements && index < elements->size() ? (*elements)[index] : JSValue();
}

} // namespace pemblit::testsupport
