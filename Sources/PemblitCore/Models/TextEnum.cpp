/*
 * Compares texts by canonical equivalence, using ICU to bring both sides to NFD, so that a letter
 * with an accent equals the same letter followed by a combining accent.
 */
#include "PemblitCore/Models/TextEnum.h"

#include <unicode/unorm2.h>

#include <string>

namespace pemblit {

namespace {

// The text with every lone surrogate replaced by U+FFFD, as it reaches platform text.
std::u16string wellFormed(const JSString& text)
{
    std::u16string units;
    units.reserve(text.length());
    JSString::appendWellFormed(text.view(), units);
    return units;
}

} // namespace

JSString canonicalDecomposition(const JSString& text)
{
    std::u16string source = wellFormed(text);
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
    // Without a normaliser the text is returned with only its lone surrogates replaced.
    if (U_FAILURE(status)) return JSString(source);
    const auto* input = reinterpret_cast<const UChar*>(source.data());
    auto length = static_cast<int32_t>(source.size());
    // Decomposition rarely grows text by more than a few units per character.
    std::u16string out(source.size() * 3 + 16, u'\0');
    int32_t written = unorm2_normalize(nfd, input, length, reinterpret_cast<UChar*>(out.data()),
                                       static_cast<int32_t>(out.size()), &status);
    // On overflow ICU reports the length it needs, so the second pass fits. The status is reset
    // first because ICU calls do nothing when handed a failure.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        out.assign(static_cast<size_t>(written), u'\0');
        written = unorm2_normalize(nfd, input, length, reinterpret_cast<UChar*>(out.data()),
                                   static_cast<int32_t>(out.size()), &status);
    }
    if (U_FAILURE(status)) return JSString(source);
    out.resize(static_cast<size_t>(written));
    return JSString(out);
}

bool canonicallyEquivalent(const JSString& a, const JSString& b)
{
    // Identical texts need no normalising.
    if (a == b) return true;
    return canonicalDecomposition(a) == canonicalDecomposition(b);
}

} // namespace pemblit
