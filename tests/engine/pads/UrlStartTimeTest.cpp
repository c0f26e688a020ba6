/*
 * Runs parseUrlStartTime over a table of addresses and checks the found flag and the seconds
 * together.
 */
#include "engine/pads/UrlStartTime.h"

#include <gtest/gtest.h>

TEST (UrlStartTime, ReadsTAndStartFromTheQueryOrTheFragment)
{
    struct Case
    {
        const char* address;
        bool found;
        double seconds;
    };

    // Units add up, so 1h2m3s is 3600 + 120 + 3 = 3723. The key's case does not matter, and an
    // unknown unit as in 1x rejects the whole value instead of keeping the 1.
    const Case cases[] = {
        { "https://www.youtube.com/watch?v=a&t=90", true, 90.0 },
        { "https://youtu.be/a?t=1m30s", true, 90.0 },
        { "https://youtu.be/a?t=1h2m3s", true, 3723.0 },
        { "https://example.com/v?start=12.5", true, 12.5 },
        { "https://example.com/v#t=45s", true, 45.0 },
        { "https://example.com/v?T=7", true, 7.0 },
        { "https://example.com/v?t=abc", false, 0.0 },
        { "https://example.com/v?t=", false, 0.0 },
        { "https://example.com/v?t=1x", false, 0.0 },
        { "https://example.com/v", false, 0.0 },
        { "", false, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.address);
        const auto time = parseUrlStartTime (c.address);
        EXPECT_EQ (time.found, c.found);
        EXPECT_DOUBLE_EQ (time.seconds, c.seconds);
    }
}
