/*
 * Covers the text handling behind the browser's address bar and tabs, as plain functions from
 * string to string. Typed text is first normalised to an http or https address or rejected; other
 * functions take an address apart into origin, host, tab title and a key that names the media on
 * the page. Each has its own answer for text that is no web address, often an empty string.
 */
#include "ui/browser/BrowserAddress.h"

#include <gtest/gtest.h>

TEST (BrowserAddress, NormalisesWebAddressesAndRejectsEverythingElse)
{
    struct Case
    {
        const char* input;
        const char* expected; // empty: rejected
    };

    const Case cases[] = {
        { "  HTTPS://Example.COM/Path?Q=1  ", "https://Example.COM/Path?Q=1" },
        { "https://", "" },
        { "https:///path", "" },
        { "http://example.com/a b", "" },
        { "example.com/path?x=1", "https://example.com/path?x=1" },
        { "localhost:18421/docs", "http://localhost:18421/docs" },
        { "127.0.0.1:8000", "http://127.0.0.1:8000" },
        { "192.168.1.20:80/x", "http://192.168.1.20:80/x" },
        { "8.8.8.8", "http://8.8.8.8" },
        { "1.2.3", "https://1.2.3" },
        { "1.2.3.300", "https://1.2.3.300" },
        { "localhost", "http://localhost" },
        { "intranet", "" },
        { "example.com:8080", "" },
        { "javascript:alert(1)", "" },
        { "file:///etc/passwd", "" },
        { "data:text/html,hi", "" },
        { "mailto:a@b.c", "" },
        { "-bad.com", "" },
        { "exa mple.com", "" },
        { "example.com/\tx", "" },
        { "example.com/\nx", "" },
        { "\texample.com\n", "https://example.com" },
        { "localhost:", "" },
        { "localhost:80a", "" },
        { "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input);
        // Starts as true so that a rejection which forgets to write the flag fails the test.
        bool accepted = true;
        const auto result = normaliseBrowserAddress (c.input, accepted);
        EXPECT_EQ (result, juce::String (c.expected));
        EXPECT_EQ (accepted, juce::String (c.expected).isNotEmpty());
    }
}

TEST (BrowserAddress, OriginsHostsAndTabTitles)
{
    EXPECT_EQ (originOfBrowserAddress ("HTTP://LocalHost:18421/Docs?x"), "http://localhost:18421");
    // The origin is taken from the normalised address, so a missing scheme is filled in here.
    EXPECT_EQ (originOfBrowserAddress ("example.com/a#b"), "https://example.com");
    EXPECT_EQ (originOfBrowserAddress ("file:///x"), "");
    EXPECT_EQ (hostOfBrowserAddress ("https://WWW.Example.com:99/a"), "www.example.com:99");
    // Unlike the origin, the host needs a scheme in the text; without one the result is empty.
    EXPECT_EQ (hostOfBrowserAddress ("example.com"), "");

    struct Case
    {
        const char* address;
        const char* title;
        const char* expected;
    };

    // A given title is trimmed and used. Without one, known sites get their name, and a local
    // address gets its own label only when it has a port. Other subdomains, such as
    // music.youtube.com, show the full host.
    const Case cases[] = {
        { "https://www.youtube.com/watch?v=x", "", "YouTube" },
        { "https://m.youtube.com/", "", "YouTube" },
        { "https://youtu.be/abc", "", "YouTube" },
        { "https://music.youtube.com/", "", "music.youtube.com" },
        { "https://splice.com/sounds", "", "Splice" },
        { "https://www.freesound.org/", "", "Freesound" },
        { "http://localhost:18421/docs", "", "Orvane Local" },
        { "http://127.0.0.1:9/", "", "Orvane Local" },
        { "http://localhost/", "", "localhost" },
        { "nothing", "", "Tab" },
        { "https://example.com", "  My Page  ", "My Page" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.address);
        EXPECT_EQ (browserTabTitle (c.address, c.title), juce::String (c.expected));
    }

    // Long titles are cut to 48 characters.
    EXPECT_EQ (browserTabTitle ("https://a.com", juce::String::repeatedString ("t", 60)).length(), 48);
}

TEST (BrowserAddress, MediaKeysIgnoreTimesAndFragmentsAndJoinShortLinks)
{
    const auto watch = mediaKeyForAddress ("https://www.youtube.com/watch?v=abc123&t=90");
    EXPECT_EQ (watch, "youtube:watch:abc123");
    EXPECT_EQ (mediaKeyForAddress ("https://www.youtube.com/watch?v=abc123"), watch);
    EXPECT_EQ (mediaKeyForAddress ("https://youtu.be/abc123?t=5"), watch);
    // Empty path parts are skipped and only the first real one is the id, so "//abc123/x" still
    // gives abc123.
    EXPECT_EQ (mediaKeyForAddress ("https://www.youtu.be//abc123/x"), watch);
    EXPECT_EQ (mediaKeyForAddress ("https://m.youtube.com/shorts/zz9/"), "youtube:shorts:zz9");
    EXPECT_NE (mediaKeyForAddress ("https://www.youtube.com/watch?v=other"), watch);
    // For other sites the host is lower-cased but the path keeps its case, and the query and
    // fragment are dropped.
    EXPECT_EQ (mediaKeyForAddress ("https://Example.com/Path?q=1#frag"), "example.com/Path");
    EXPECT_EQ (mediaKeyForAddress ("https://example.com"), "example.com/");
    EXPECT_EQ (mediaKeyForAddress ("No Scheme/Here"), "no scheme/here");
    EXPECT_EQ (mediaKeyForAddress ("   "), "");

    // Parameter names match in any case. A name without "=" and an entry without a name both yield
    // nothing.
    EXPECT_EQ (queryParameterValue ("a=1&V=xyz", "v"), "xyz");
    EXPECT_EQ (queryParameterValue ("=zzz&v=", "v"), "");
    EXPECT_EQ (queryParameterValue ("v", "v"), "");
}
