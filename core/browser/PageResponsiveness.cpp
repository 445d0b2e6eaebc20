/*
 * Words the message for a page that stopped answering, naming its origin when DialogOrigin gives
 * one, else in general terms.
 */
#include "core/browser/PageResponsiveness.h"

#include "core/base/Translation.h"
#include "core/browser/DialogOrigin.h"

namespace corvala::PageResponsiveness {

std::string text(const std::optional<URL>& page)
{
    if (const auto origin = DialogOrigin::origin(page))
        return fill(tr("{1} is not responding"), { *origin });
    return tr("This page is not responding");
}

} // namespace corvala::PageResponsiveness
