#pragma once

#include <cstdio>
#include <cstdlib>

// A property that fails stops the run and names itself, so that the log of a
// finding says which property the saved input breaks.
#define check(condition) corvala::fuzz::checkProperty(static_cast<bool>(condition), #condition, __FILE__, __LINE__)

namespace corvala::fuzz {

inline void checkProperty(bool holds, const char* property, const char* file, int line)
{
    if (holds)
        return;
    std::fprintf(stderr, "%s:%d: property failed: %s\n", file, line, property);
    std::abort();
}

} // namespace corvala::fuzz
