/*
 * Tells marks and screens apart by comparing the stored "kind" text with the raw text of the enum
 * case; a missing or non-string kind matches neither.
 */
#include "PemblitCore/Models/Context.h"

namespace pemblit {

namespace {

bool kindIs(const JSObject& object, const JSString& text)
{
    const JSValue* member = object.find(PEMBLIT_MODEL_KEY(kind));
    const JSString* found = member ? member->stringValue() : nullptr;
    return found != nullptr && *found == text;
}

} // namespace

bool Context::isMark() const
{
    return kindIs(object, rawValue(ContextKind::mark));
}

bool Context::isScreen() const
{
    return kindIs(object, rawValue(ContextKind::screen));
}

} // namespace pemblit
