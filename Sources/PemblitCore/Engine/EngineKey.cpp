// The service key: storing it, readying the voice connection with it, and explaining a key
// that cannot be sent. The key itself is never part of the program; the application hands it
// over at run time.

#include "PemblitCore/Engine/Engine.h"

#include "PemblitCore/OpenAI/HeaderCheck.h"

namespace pemblit {

const JSString& Engine::interpreterModel()
{
    static const JSString model("gpt-4.1-mini");
    return model;
}

const JSString& Engine::voiceModel()
{
    static const JSString model(VoiceClient::defaultModel);
    return model;
}

const JSString& Engine::noKey()
{
    // Name the places the application reads the key from; a build never carries one.
    static const JSString text(JSString(u"No OpenAI key is set. Set PEMBLIT_OPENAI_KEY or add your key in "
                                        u"Pemblit\u2019s settings, then try again."));
    return text;
}

const JSString& Engine::invalidKeyCharacter()
{
    static const JSString text("That OpenAI key has an invalid character. Paste it again.");
    return text;
}

void Engine::setKey(const JSValue& value)
{
    key = value.truthy() ? value : JSValue("");
    voiceWaitsForProject = key.truthy() && !activeProjectId.truthy();
    if (activeProjectId.truthy()) prepareVoice();
    publish(false);
}

std::exception_ptr Engine::keyError(const std::exception_ptr& error) const
{
    // The key travels as "Authorization: Bearer <key>", under the check every header value gets.
    if (!HeaderCheck::validValue(JSString("Bearer ") + key.jsString()))
        return std::make_exception_ptr(JSError(invalidKeyCharacter()));
    return error;
}

} // namespace pemblit
