// Properties of putting the engine's messages into the user's language, over
// any message and any catalogue (translations that drop, repeat, reorder or
// invent values, or are no format at all): without a translation a message
// stays exactly as it came; with one, valid UTF-8 in gives valid UTF-8 out;
// and the answer is the same every time.
#include "core/browser/EngineMessages.h"
#include "fuzz/FuzzCheck.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <glib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

namespace EngineMessages = corvala::EngineMessages;

bool isUtf8(const std::string& text)
{
    return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    std::vector<std::string> translations;
    const int count = input.ConsumeIntegralInRange<int>(0, 6);
    for (int i = 0; i < count; ++i)
        translations.push_back(input.ConsumeRandomLengthString(80));
    const std::string message = input.ConsumeRemainingBytesAsString();

    const auto untranslated = [](const char*, const std::string& text) { return text; };
    check(EngineMessages::inUserLanguage(message, untranslated) == message);

    // Each lookup answers the next of the input's translations, or the text
    // itself once they run out; the same sequence again for the second run.
    const auto catalogue = [&translations](std::size_t& next) {
        return [&translations, &next](
                   const char*, const std::string& text) { return next < translations.size() ? translations[next++] : text; };
    };
    std::size_t first = 0;
    std::size_t second = 0;
    const std::string translated = EngineMessages::inUserLanguage(message, catalogue(first));
    check(EngineMessages::inUserLanguage(message, catalogue(second)) == translated);

    bool allUtf8 = isUtf8(message);
    for (const auto& translation : translations)
        allUtf8 = allUtf8 && isUtf8(translation);
    if (allUtf8)
        check(isUtf8(translated));
    return 0;
}
