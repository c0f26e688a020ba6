/*
 * Turns the text of a sponsor feed into a list of card values, and builds the fixed list of
 * in-house cards. parseSponsorFeed checks the feed as a whole, then each slot's required fields
 * and click host, and hands a slot that passes to cardFromSlot. Failing a required check drops the
 * slot, while a bad optional value is blanked, clamped or replaced by a default. The functions at
 * the end are the text rules the parser applies on the way.
 */
#include "ui/prompt/SponsorFeed.h"

#include "state/AppState.h"
#include "backend/JsonFields.h"
#include "util/Json.h"

namespace
{
constexpr int maxFeedCards = 32;

/** A whole number from a feed value, saturated into lo..hi; absent keys give the default. */
int clampedNumber (const juce::var& slot, const juce::Identifier& key, int fallback, int lo, int hi)
{
    const auto value = jsonfields::get (slot, key);
    const auto d = jsonfields::has (slot, key) ? jsonfields::toDouble (value, (double) fallback) : (double) fallback;
    // The limits are applied as doubles, before the cast, so a huge value cannot overflow the int:
    // a rotation_seconds of 1e12 ends at 300. A fraction is cut off, so 45.9 gives 45.
    return (int) juce::jlimit ((double) lo, (double) hi, d);
}

// A missing key or a value that is no array gives an empty list, which hostIsAllowed takes as no
// restriction. Entries are lower-cased because sponsorClickHost returns its host that way.
juce::StringArray allowedClickHosts (const juce::var& feed)
{
    juce::StringArray hosts;
    const auto list = jsonfields::get (feed, "allowed_click_hosts");

    if (auto* array = list.getArray())
        for (const auto& element : *array)
            if (const auto host = jsonfields::toText (element).trim().toLowerCase(); host.isNotEmpty())
                hosts.add (host);

    return hosts;
}

bool hostIsAllowed (const juce::String& host, const juce::StringArray& allowed)
{
    if (allowed.isEmpty())
        return true;

    if (host.isEmpty())
        return false;

    // An entry covers itself and its subdomains. The added dot matters: the entry brand.test
    // matches shop.brand.test but not otherbrand.test.
    for (const auto& entry : allowed)
        if (host == entry || host.endsWith ("." + entry))
            return true;

    return false;
}

// A refused address costs the card just this field, whereas a refused click address makes
// parseSponsorFeed drop the slot.
juce::String safeUrlOrEmpty (const juce::var& slot, const juce::Identifier& key)
{
    const auto url = jsonfields::trimmedText (slot, key);
    return isSafeHttpsUrl (url) ? url : juce::String();
}

// Expects a slot that parseSponsorFeed has already checked: id, sponsor name, headline and click
// address are copied here without another test.
SponsorCard cardFromSlot (const juce::var& slot)
{
    SponsorCard card;
    card.id = jsonfields::trimmedText (slot, "id");
    card.network = normaliseSponsorNetwork (jsonfields::text (slot, "network"), jsonfields::text (slot, "tier"));
    card.creative_type = jsonfields::trimmedText (slot, "creative_type").toLowerCase() == "webview_html"
                             ? "webview_html"
                             : "native_card";
    card.sponsor_name = jsonfields::trimmedText (slot, "sponsor_name");
    card.headline = jsonfields::trimmedText (slot, "headline");
    card.body = jsonfields::trimmedText (slot, "body");
    card.cta_label = jsonfields::trimmedText (slot, "cta_label");

    if (card.cta_label.isEmpty())
        card.cta_label = "Explore";

    card.click_url = jsonfields::trimmedText (slot, "click_url");
    card.image_url = safeUrlOrEmpty (slot, "image_url");
    card.impression_beacon_url = safeUrlOrEmpty (slot, "impression_beacon_url");

    // An HTML card whose snippet is empty or refused becomes a native card, and html_snippet then
    // stays empty.
    if (card.creative_type == "webview_html")
    {
        const auto snippet = jsonfields::trimmedText (slot, "html_snippet");

        if (snippet.isEmpty() || containsUnsafeSponsorHtml (snippet))
            card.creative_type = "native_card";
        else
            card.html_snippet = snippet;
    }

    card.disclosure_label = normaliseDisclosureLabel (jsonfields::text (slot, "disclosure_label"));
    // For these two the default is also the lower bound, so a feed can lengthen the times but not
    // shorten them.
    card.min_view_ms = clampedNumber (slot, "min_view_ms", 1000, 1000, 10000);
    card.rotation_seconds = clampedNumber (slot, "rotation_seconds", 30, 30, 300);
    // Reads card.network, so it must come after the network is settled above: the default is 24
    // for house and 6 for the others.
    card.max_impressions_per_day
        = clampedNumber (slot, "max_impressions_per_day", card.network == "house" ? 24 : 6, 1, 50);
    // weight wins over priority whenever its key is there: weight 0 is raised to 1 and priority is
    // not read. With priority 5000 alone the result is 1000.
    card.weight = jsonfields::has (slot, "weight")     ? clampedNumber (slot, "weight", 100, 1, 1000)
                  : jsonfields::has (slot, "priority") ? clampedNumber (slot, "priority", 100, 1, 1000)
                                                       : 100;
    return card;
}

// Sets the values directly, without the feed's checks; the numbers equal cardFromSlot's defaults
// for the house network. The id is also the campaign name in the link, so renaming it changes
// both.
SponsorCard houseCard (const char* id,
                       const char* sponsor,
                       const char* headline,
                       const char* body,
                       const char* cta,
                       const char* homePage)
{
    SponsorCard card;
    card.id = id;
    card.network = "house";
    card.creative_type = "native_card";
    card.sponsor_name = sponsor;
    card.headline = headline;
    card.body = body;
    card.cta_label = cta;
    card.click_url = juce::String (homePage) + "?utm_source=orvane_desktop&utm_medium=sponsor_card&utm_campaign=" + id;
    card.disclosure_label = "Sponsored";
    card.min_view_ms = 1000;
    card.rotation_seconds = 30;
    card.max_impressions_per_day = 24;
    card.weight = 100;
    return card;
}
} // namespace

//==============================================================================
std::vector<SponsorCard> parseSponsorFeed (const juce::String& feedText)
{
    std::vector<SponsorCard> cards;
    const auto trimmed = feedText.trim();

    if (trimmed.isEmpty())
        return cards;

    const auto feed = util::parseJson (trimmed);

    if (! jsonfields::isObject (feed) || jsonfields::trimmedText (feed, "schema_version") != "sponsor_feed_v1")
        return cards;

    const auto allowed = allowedClickHosts (feed);
    const auto* slots = jsonfields::get (feed, "slots").getArray();

    if (slots == nullptr)
        return cards;

    for (const auto& slot : *slots)
    {
        // The cap counts accepted cards, not slots: of 40 slots whose first 10 fail, the last 30
        // all get in.
        if ((int) cards.size() >= maxFeedCards)
            break;

        if (! jsonfields::isObject (slot))
            continue;

        const auto clickUrl = jsonfields::trimmedText (slot, "click_url");

        // A failing slot is skipped and the loop goes on, so one bad entry does not cost the rest.
        // Ids are not compared, so two slots with the same id give two cards.
        if (jsonfields::trimmedText (slot, "id").isEmpty() || jsonfields::trimmedText (slot, "sponsor_name").isEmpty()
            || jsonfields::trimmedText (slot, "headline").isEmpty() || ! isSafeHttpsUrl (clickUrl)
            || ! hostIsAllowed (sponsorClickHost (clickUrl), allowed))
            continue;

        cards.push_back (cardFromSlot (slot));
    }

    return cards;
}

std::vector<SponsorCard> buildHouseSponsorCards()
{
    // The house cards show what this application itself can do; their pages are on no real site.
    return {
        houseCard ("house_producer_agent",
                   "Orvane",
                   "Ask the Producer Agent",
                   "Describe a change in the chat and the agent edits tracks, mix and effects for you, one undo step each.",
                   "Try the Agent ->",
                   "https://orvane.example/features/producer-agent"),
        houseCard ("house_piano_roll",
                   "Orvane",
                   "Shape Every Note in the Piano Roll",
                   "Open any MIDI clip to edit notes, velocities and drum lanes, then regenerate just the bars you mark.",
                   "Open the Piano Roll ->",
                   "https://orvane.example/features/piano-roll"),
        houseCard ("house_stems",
                   "Orvane",
                   "Split a Song into Stems",
                   "Separate drums, bass, vocals and more from a mix and drop each stem on a track of its own.",
                   "Explore Stems ->",
                   "https://orvane.example/features/stems"),
        houseCard ("house_instrument_library",
                   "Orvane",
                   "Your Instruments in One Library",
                   "Built-in synths, SoundFont presets, SFZ and VST3 instruments, searchable from every track header.",
                   "Browse Instruments ->",
                   "https://orvane.example/features/instrument-library"),
        houseCard ("house_pad_deck",
                   "Orvane",
                   "Play and Record on the Pad Deck",
                   "Chop samples to pads, play them from your keyboard and record live takes over the generated song.",
                   "Open the Pads ->",
                   "https://orvane.example/features/pad-deck"),
        houseCard ("house_mix_export",
                   "Orvane",
                   "Mix, Master and Export",
                   "Balance tracks in the mixer, add effect chains and export the live mix or every stem as WAV.",
                   "Explore the Mixer ->",
                   "https://orvane.example/features/mix-and-export"),
    };
}

// Compares trimmed, lower-cased text but returns a fixed spelling, so " PAID advertisement " reads
// "Paid Advertisement". An empty label falls through to the last line and still gets a disclosure.
juce::String normaliseDisclosureLabel (const juce::String& label)
{
    const auto key = label.trim().toLowerCase();

    if (key == "ad")
        return "Ad";

    if (key == "paid advertisement")
        return "Paid Advertisement";

    if (key == "sponsored - orvane may earn a commission")
        return "Sponsored - Orvane may earn a commission";

    return "Sponsored";
}

juce::String sponsorClickHost (const juce::String& url)
{
    if (! isSafeHttpsUrl (url))
        return {};

    auto host = url.substring (8);

    if (const int end = host.indexOfAnyOf ("/?#"); end >= 0)
        host = host.substring (0, end);

    if (const int colon = host.indexOfChar (':'); colon >= 0)
        host = host.substring (0, colon);

    return host.toLowerCase();
}

// A recognised network name wins; the tier counts just when the name is empty or unknown. An empty
// name with tier "free_network" gives "ethicalads", with an unknown tier "direct".
juce::String normaliseSponsorNetwork (const juce::String& network, const juce::String& tier)
{
    const auto name = network.trim().toLowerCase();

    if (name == "direct" || name == "carbon" || name == "ethicalads" || name == "house")
        return name;

    const auto level = tier.trim().toLowerCase();

    if (level == "house")
        return "house";

    if (level == "free_network")
        return "ethicalads";

    return "direct";
}

bool containsUnsafeSponsorHtml (const juce::String& html)
{
    const auto lower = html.toLowerCase();

    // A plain substring search in the lower-cased snippet, so "<SCRIPT" counts, and so does
    // "onload=" in visible text. One hit makes cardFromSlot leave the snippet out.
    for (const auto* marker : { "<script", "javascript:", "onerror=", "onload=", "<iframe", "<object", "<embed" })
        if (lower.contains (marker))
            return true;

    return false;
}
