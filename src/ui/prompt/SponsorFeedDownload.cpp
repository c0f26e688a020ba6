#include "ui/prompt/SponsorFeedDownload.h"

#include "state/AppState.h"
#include "util/Utf8Text.h"

#include <curl/curl.h>

namespace
{
bool isRedirect (int status) noexcept
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

/** A reply cut at the byte limit may end inside a character; that tail is dropped. */
size_t withoutIncompleteTail (const juce::MemoryBlock& bytes) noexcept
{
    const auto* data = static_cast<const unsigned char*> (bytes.getData());
    const auto size = bytes.getSize();
    size_t start = size;

    // Step back over at most three continuation bytes to the lead byte of the last character.
    while (start > 0 && size - start < 3 && (data[start - 1] & 0xc0) == 0x80)
        --start;

    if (start == 0)
        return size;

    const auto lead = data[start - 1];
    const size_t have = size - (start - 1);
    const size_t need = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 1;
    return have < need ? start - 1 : size;
}

/** libcurl directly: the framework's web stream drops the first header line of a reply on Linux,
    which may be the very "Location" a redirect needs. */
class NetworkTransport final : public SponsorFeedTransport
{
public:
    Reply get (const juce::String& url, int connectionTimeoutMs, const std::function<bool()>& stillWanted) override
    {
        Reply reply;
        auto* curl = curl_easy_init();

        if (curl == nullptr)
            return reply;

        Transfer transfer{ {}, stillWanted };
        const auto address = url.toStdString();
        curl_easy_setopt (curl, CURLOPT_URL, address.c_str());
        curl_easy_setopt (curl, CURLOPT_HTTPGET, 1L);
        // Every hop is checked by the caller, so curl itself follows nothing.
        curl_easy_setopt (curl, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt (curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt (curl, CURLOPT_CONNECTTIMEOUT_MS, (long) connectionTimeoutMs);
        // A feed that trickles in slower than this is given up, as the framework's client does.
        curl_easy_setopt (curl, CURLOPT_LOW_SPEED_LIMIT, 100L);
        curl_easy_setopt (curl, CURLOPT_LOW_SPEED_TIME, (long) juce::jmax (1, (connectionTimeoutMs + 999) / 1000));
        // A feed that drips just fast enough for that rule still ends here, with no body.
        curl_easy_setopt (curl, CURLOPT_TIMEOUT_MS, (long) SponsorFeedLimits::wholeTransferMs);
        curl_easy_setopt (curl, CURLOPT_WRITEFUNCTION, &Transfer::write);
        curl_easy_setopt (curl, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt (curl, CURLOPT_XFERINFOFUNCTION, &Transfer::progress);
        curl_easy_setopt (curl, CURLOPT_XFERINFODATA, &transfer);
        curl_easy_setopt (curl, CURLOPT_NOPROGRESS, 0L);

        const auto result = curl_easy_perform (curl);
        long status = 0;
        curl_easy_getinfo (curl, CURLINFO_RESPONSE_CODE, &status);
        char* redirect = nullptr;
        curl_easy_getinfo (curl, CURLINFO_REDIRECT_URL, &redirect);
        reply.statusCode = (int) status;
        reply.location = redirect != nullptr ? juce::String::fromUTF8 (redirect).trim() : juce::String();
        curl_easy_cleanup (curl);

        // A reply cut at the limit ends the transfer with a write error; what arrived is kept.
        if (status > 0 && (result == CURLE_OK || (result == CURLE_WRITE_ERROR && transfer.full)))
            reply.body = std::make_unique<juce::MemoryInputStream> (std::move (transfer.bytes));

        return reply;
    }

private:
    struct Transfer
    {
        juce::MemoryBlock bytes;
        const std::function<bool()>& stillWanted;
        bool full = false;

        static size_t write (char* data, size_t size, size_t count, void* user)
        {
            auto& self = *static_cast<Transfer*> (user);
            const auto room = (size_t) SponsorFeedLimits::maxBytes - self.bytes.getSize();
            const auto taken = juce::jmin (room, size * count);
            self.bytes.append (data, taken);

            if (taken < size * count)
            {
                self.full = true;
                return 0;
            }

            return taken;
        }

        static int progress (void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
        {
            return static_cast<Transfer*> (user)->stillWanted() ? 0 : 1;
        }
    };
};
} // namespace

std::shared_ptr<SponsorFeedTransport> makeNetworkSponsorFeedTransport()
{
    // Set up once here, so that no worker's first transfer races another's set-up.
    [[maybe_unused]] static const auto curlReady = curl_global_init (CURL_GLOBAL_DEFAULT);
    return std::make_shared<NetworkTransport>();
}

juce::String downloadSponsorFeed (SponsorFeedTransport& transport,
                                  const juce::String& url,
                                  const std::function<bool()>& stillWanted)
{
    auto address = url.trim();
    SponsorFeedTransport::Reply reply;

    for (int hop = 0;; ++hop)
    {
        if (! isSafeHttpsUrl (address) || ! stillWanted())
            return {};

        reply = transport.get (address, SponsorFeedLimits::connectionTimeoutMs, stillWanted);

        if (! isRedirect (reply.statusCode))
            break;

        if (hop >= SponsorFeedLimits::maxRedirects)
            return {};

        address = reply.location;
    }

    if (reply.body == nullptr)
        return {};

    juce::MemoryBlock bytes;

    while ((int) bytes.getSize() < SponsorFeedLimits::maxBytes && stillWanted())
    {
        const auto room = juce::jmin (SponsorFeedLimits::chunkBytes, SponsorFeedLimits::maxBytes - (int) bytes.getSize());
        char chunk[SponsorFeedLimits::chunkBytes];
        const auto got = reply.body->read (chunk, room);

        if (got <= 0)
            break;

        bytes.append (chunk, (size_t) got);
    }

    if (! stillWanted() || bytes.isEmpty())
        return {};

    const auto text = util::textFromBytes (bytes.getData(), withoutIncompleteTail (bytes), util::BadUtf8::refuse);
    return text.has_value() ? *text : juce::String();
}
