/*
 * Checks the download of the sponsor feed in two layers. The first tests run downloadSponsorFeed
 * against a fake transport that records requests, timeouts and read sizes, which covers the
 * address rules, redirects, size limit, decoding and cancelling. The last three run the real
 * network transport against a loopback server, to show that it hands redirects back, caps the body
 * and ends a slow transfer. The split matters because downloadSponsorFeed can only judge each
 * redirect target if the transport does not follow it first.
 */
#include "ui/prompt/SponsorFeedDownload.h"

#include "ui/prompt/FeedTestSupport.h"

#include <gtest/gtest.h>

using testsupport::FakeFeedTransport;

namespace
{
const juce::String feedUrl = "https://feeds.example.com/v1";

// Downloads with a callback that keeps saying the feed is wanted, so an empty result in these
// tests comes from the address, the redirects or the reply and not from cancelling.
juce::String download (FakeFeedTransport& transport, const juce::String& url = feedUrl)
{
    return downloadSponsorFeed (transport, url, [] { return true; });
}
} // namespace

TEST (SponsorFeedDownloadTest, OnlyASafeHttpsAddressIsEverRequested)
{
    const char* refused[] = {
        "http://feeds.example.com/v1",
        "HTTP://feeds.example.com/v1",
        "ftp://feeds.example.com/v1",
        "https://user@feeds.example.com/v1",
        "https://localhost/v1",
        "https:///v1",
        "https://feeds.example.com/a b",
        "",
    };

    for (const auto* url : refused)
    {
        SCOPED_TRACE (url);
        FakeFeedTransport transport;
        // The fake would answer this very address, so an empty result shows a refusal and not a
        // missing page. The empty request list below proves that the check comes before any
        // traffic.
        transport.serve (url, "{}");
        EXPECT_EQ (download (transport, url), "");
        EXPECT_TRUE (transport.getRequests().isEmpty());
    }

    FakeFeedTransport transport;
    transport.serve (feedUrl, "{\"ok\": 1}");
    // Blanks around the address are trimmed before the request, which is why the recorded request
    // equals the bare feedUrl.
    EXPECT_EQ (download (transport, "  " + feedUrl + " "), "{\"ok\": 1}");
    EXPECT_EQ (transport.getRequests(), juce::StringArray (feedUrl));
    EXPECT_EQ (transport.getTimeouts(), juce::Array<int> (1800));
}

TEST (SponsorFeedDownloadTest, RedirectsAreFollowedByHandOnlyToSafeAddressesAndAtMostTwice)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, const char*>> hops; // from, Location
        const char* expected;
        int requests;
    };
    // The requests column counts the first address plus the redirects followed. With three hops
    // the feed, a.example.com and b.example.com are requested, which makes 3; the third Location
    // is never fetched and the result is empty. A refused Location adds nothing, so a redirect
    // straight to plain http stays at 1.
    const Case cases[] = {
        { "one hop", { { "https://feeds.example.com/v1", "https://cdn.example.com/feed" } }, "served", 2 },
        { "two hops",
          { { "https://feeds.example.com/v1", "https://a.example.com/1" }, { "https://a.example.com/1", "https://cdn.example.com/feed" } },
          "served",
          3 },
        { "three hops",
          { { "https://feeds.example.com/v1", "https://a.example.com/1" },
            { "https://a.example.com/1", "https://b.example.com/2" },
            { "https://b.example.com/2", "https://cdn.example.com/feed" } },
          "",
          3 },
        { "to plain http", { { "https://feeds.example.com/v1", "http://cdn.example.com/feed" } }, "", 1 },
        { "safe then plain http",
          { { "https://feeds.example.com/v1", "https://a.example.com/1" }, { "https://a.example.com/1", "http://cdn.example.com/feed" } },
          "",
          2 },
        { "relative", { { "https://feeds.example.com/v1", "/feed" } }, "", 1 },
        { "no location", { { "https://feeds.example.com/v1", "" } }, "", 1 },
        { "user information", { { "https://feeds.example.com/v1", "https://x@cdn.example.com/feed" } }, "", 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FakeFeedTransport transport;
        // The final page is served under both https and http. Without the http entry, a redirect
        // wrongly followed to plain http would also end empty, and only the request count would
        // tell the difference.
        transport.serve ("https://cdn.example.com/feed", "served");
        transport.serve ("http://cdn.example.com/feed", "served");

        for (const auto& [from, location] : c.hops)
            transport.serve (from, 302, location);

        EXPECT_EQ (download (transport), c.expected);
        EXPECT_EQ (transport.getRequests().size(), c.requests) << transport.getRequests().joinIntoString (" ");

        for (const auto& request : transport.getRequests())
            EXPECT_TRUE (request.startsWith ("https://")) << request;
    }

    // The table above uses 302 only; these are the other redirect codes that must be followed in
    // the same way.
    for (int status : { 301, 303, 307, 308 })
    {
        FakeFeedTransport transport;
        transport.serve (feedUrl, status, "https://cdn.example.com/feed");
        transport.serve ("https://cdn.example.com/feed", "served");
        EXPECT_EQ (download (transport), "served") << status;
    }
}

TEST (SponsorFeedDownloadTest, TheReplyIsReadInSmallChunksUpToTheLimitAndMustBeUtf8)
{
    FakeFeedTransport transport;

    // A long reply is cut at 256 KiB; a character the cut splits is dropped, not misread.
    juce::MemoryBlock longReply;
    // The block is filled to one byte short of the limit, so the two-byte character appended next
    // straddles it: 0xC3 is the last byte kept and 0xA9 falls outside. Dropping the half character
    // leaves maxBytes - 1 letters.
    longReply.setSize (SponsorFeedLimits::maxBytes - 1, true);
    longReply.fillWith ('a');
    longReply.append ("\xc3\xa9 and more", 10);
    transport.serveBytes (feedUrl, longReply);
    const auto cut = download (transport);
    EXPECT_EQ (cut.length(), SponsorFeedLimits::maxBytes - 1);
    EXPECT_TRUE (cut.containsOnly ("a"));
    // The download checks whether it is still wanted between reads, so the size of one read bounds
    // how much is fetched after a cancel.
    EXPECT_LE (transport.largestRead.load(), SponsorFeedLimits::chunkBytes);

    // An invalid byte in the middle voids the whole reply, unlike a character split by the size
    // limit, which costs only itself.
    const std::pair<const char*, const char*> replies[] = {
        { "caf\xc3\xa9", "caf\xc3\xa9" },
        { "bad \xff byte", "" },
        { "", "" },
    };

    for (const auto& [body, expected] : replies)
    {
        // strlen leaves the terminating zero out of the body. The expected text goes through
        // fromUTF8 because the plain juce::String constructor is meant for ASCII.
        transport.serveBytes (feedUrl, juce::MemoryBlock (body, strlen (body)));
        EXPECT_EQ (download (transport), juce::String::fromUTF8 (expected)) << body;
    }

    // An unknown address gives no stream at all.
    EXPECT_EQ (download (transport, "https://gone.example.com/"), "");
}

TEST (SponsorFeedDownloadTest, ADownloadNoLongerWantedStopsBeforeTheNextRequestOrRead)
{
    FakeFeedTransport transport;
    transport.serve (feedUrl, 302, "https://cdn.example.com/feed");
    transport.serve ("https://cdn.example.com/feed", "served");

    // The callback is asked before the first request too, so a download unwanted from the start
    // causes no traffic.
    EXPECT_EQ (downloadSponsorFeed (transport, feedUrl, [] { return false; }), "");
    EXPECT_TRUE (transport.getRequests().isEmpty());

    int asked = 0;
    // The first call makes asked 1 and returns true, so the feed address is requested; the second
    // makes it 2 and returns false, so the redirect is not followed. Asking more often before the
    // first request would change the count expected below.
    EXPECT_EQ (downloadSponsorFeed (transport, feedUrl, [&asked] { return ++asked < 2; }), "");
    EXPECT_EQ (transport.getRequests().size(), 1);
}

TEST (SponsorFeedDownloadTest, TheNetworkTransportHandsARedirectBackInsteadOfFollowingIt)
{
    // The framework would follow this to plain http; the transport must stop at the first reply.
    testsupport::LoopbackHttpServer server ("HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/next\r\n"
                                            "Content-Length: 0\r\nConnection: close\r\n\r\n");
    // Port 0 means the server did not start, and the test cannot go on without it.
    ASSERT_NE (server.getPort(), 0);

    auto transport = makeNetworkSponsorFeedTransport();
    // The transport takes a plain http address here. The https rule belongs to
    // downloadSponsorFeed, which is what allows a simple local server in these tests.
    const auto reply = transport->get (server.url ("http", "/feed"), 1800, [] { return true; });
    EXPECT_EQ (reply.statusCode, 302);
    EXPECT_EQ (reply.location, "http://127.0.0.1:1/next");
    EXPECT_EQ (server.getConnections(), 1);
    EXPECT_EQ (server.getFirstRequestLine(), "GET /feed HTTP/1.1");
}

TEST (SponsorFeedDownloadTest, TheNetworkTransportKeepsAReplyOnlyUpToTheByteLimit)
{
    // The body is 5000 bytes over the limit and Content-Length announces all of it, so the cap has
    // to come from the transport and not from the end of the data.
    const auto body = juce::String::repeatedString ("a", SponsorFeedLimits::maxBytes + 5000);
    testsupport::LoopbackHttpServer server ("HTTP/1.1 200 OK\r\nContent-Length: " + juce::String (body.length())
                                            + "\r\nConnection: close\r\n\r\n" + body);
    ASSERT_NE (server.getPort(), 0);

    auto transport = makeNetworkSponsorFeedTransport();
    auto reply = transport->get (server.url ("http", "/feed"), 1800, [] { return true; });
    EXPECT_EQ (reply.statusCode, 200);
    // This has to be an ASSERT, because the next check dereferences the body.
    ASSERT_NE (reply.body, nullptr);
    EXPECT_EQ (reply.body->readEntireStreamAsString().length(), SponsorFeedLimits::maxBytes);

    // A download no longer wanted ends without a body.
    reply = transport->get (server.url ("http", "/feed"), 1800, [] { return false; });
    EXPECT_EQ (reply.body, nullptr);
}

TEST (SponsorFeedDownloadTest, TheNetworkTransportGivesUpAFeedThatDripsPastTheWholeTransferTime)
{
    // 20 000 bytes at 500 bytes a second: fast enough for curl's low-speed rule, 40 s in all.
    const auto body = juce::String::repeatedString ("a", 20000);
    testsupport::LoopbackHttpServer server ("HTTP/1.1 200 OK\r\nContent-Length: " + juce::String (body.length())
                                            + "\r\nConnection: close\r\n\r\n" + body);
    ASSERT_NE (server.getPort(), 0);
    // The pause must be set before the request below, since it is what stretches the reply.
    server.setDripPause (100);

    auto transport = makeNetworkSponsorFeedTransport();
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto reply = transport->get (server.url ("http", "/feed"), 1800, [] { return true; });
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;

    EXPECT_EQ (reply.body, nullptr) << "a transfer cut by its time is no feed";
    // The lower bound shows that the transfer was ended by its time limit and not by an early
    // failure; half a second is allowed for timer differences.
    EXPECT_GE (seconds, SponsorFeedLimits::wholeTransferMs / 1000.0 - 0.5);
    // The full body would need 40 s, so staying under 30 s proves that the transfer was cut, with
    // room for a slow machine.
    EXPECT_LT (seconds, 30.0);
}
