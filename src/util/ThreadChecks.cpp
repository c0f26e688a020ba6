/*
 * Prints the broken rule and its place, then aborts, flushing first since abort may not.
 */
#include "util/ThreadChecks.h"

#include <cstdio>
#include <cstdlib>

namespace util
{
void threadRuleBroken (const char* file, int line, const char* rule) noexcept
{
    std::fprintf (stderr, "Thread rule broken (%s) at %s:%d\n", rule, file, line);
    std::fflush (stderr);
    std::abort();
}
} // namespace util
