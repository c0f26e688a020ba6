#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

/** One HTTP GET that follows no redirect. The overlay's download thread calls it; tests hand the
    overlay their own. */
class SponsorFeedTransport
{
public:
    struct Reply
    {
        int statusCode = 0;
        juce::String location;                   // where a redirect points, empty when nowhere
        std::unique_ptr<juce::InputStream> body; // null when nothing connected
    };

    virtual ~SponsorFeedTransport() = default;
    /** A transport may stop early, with what it has, once `stillWanted` says false. */
    virtual Reply get (const juce::String& url, int connectionTimeoutMs, const std::function<bool()>& stillWanted) = 0;
};

/** The network transport, libcurl with its redirect following off. It keeps at most the feed's
    byte limit of a reply, and gives a transfer up (no body) after the whole-transfer time. */
std::shared_ptr<SponsorFeedTransport> makeNetworkSponsorFeedTransport();

/** Limits of one feed download. */
struct SponsorFeedLimits
{
    static constexpr int connectionTimeoutMs = 1800;
    /** The whole transfer of one request, from the connection to the last byte. */
    static constexpr int wholeTransferMs = 10000;
    static constexpr int maxRedirects = 2;
    static constexpr int maxBytes = 262144;
    static constexpr int chunkBytes = 4096;
};

/** Downloads a feed text on the calling (worker) thread. Every address, the first and each
    redirect target, must pass the safe https test; the redirects are followed here, at most two.
    `stillWanted` is asked before each request and each read, and a false answer stops the
    download. Empty on any failure: a refused address, no connection, too many redirects, no data,
    or bytes that are not UTF-8. A reply is cut at the byte limit. */
juce::String downloadSponsorFeed (SponsorFeedTransport& transport,
                                  const juce::String& url,
                                  const std::function<bool()>& stillWanted);
