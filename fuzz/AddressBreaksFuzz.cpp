// Properties of where an address in a shown text may break, over any text:
// the addresses come in order, apart, inside the text; each begins with a
// scheme's letter and "://", holds only the characters an address is written
// in and never ends in a sentence's closing mark; its kept part (scheme and
// host) begins it, holds a host after "://" and stops before the path; and
// an address found on its own is found again, whole, as the same address.
#include "core/base/AddressBreaks.h"
#include "fuzz/FuzzCheck.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

namespace AddressBreaks = corvala::AddressBreaks;

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t previousEnd = 0;
    for (const auto& address : AddressBreaks::find(text)) {
        check(address.whole.start >= previousEnd);
        check(address.whole.start < address.whole.end && address.whole.end <= text.size());
        check(address.kept.start == address.whole.start && address.kept.end <= address.whole.end);
        previousEnd = address.whole.end;

        const std::string_view whole = std::string_view(text).substr(address.whole.start, address.whole.end - address.whole.start);
        const std::size_t mark = whole.find("://");
        check(mark != std::string_view::npos && mark > 0 && isLetter(whole.front()));
        check(address.kept.end > address.kept.start + mark + 3);
        for (const char c : whole)
            check(c > ' ' && c < 0x7F && c != '"' && c != '<' && c != '>');
        check(std::string_view(".,;:!?'").find(whole.back()) == std::string_view::npos);
        const std::string_view host = whole.substr(mark + 3, address.kept.end - address.kept.start - mark - 3);
        check(host.find_first_of("/?#") == std::string_view::npos);

        const auto again = AddressBreaks::find(whole);
        check(again.size() == 1 && again.front().whole.start == 0 && again.front().whole.end == whole.size());
        check(again.front().kept.end == address.kept.end - address.kept.start);
    }
    return 0;
}
