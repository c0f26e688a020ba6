/*
 * Checks how sponsor feed text becomes cards. Small builders assemble feed JSON as text,
 * parseSponsorFeed turns it into SponsorCard values, and the tests compare the fields. The rules
 * covered run from the whole feed (schema, list of slots, allowed hosts) to the single slot
 * (required fields, defaults, number ranges, HTML snippets). The last tests call the normalising
 * helpers and the built-in house cards directly, without a feed.
 */
#include "ui/prompt/SponsorFeed.h"

#include "state/AppState.h"
#include "util/Json.h"

#include <gtest/gtest.h>

namespace
{
/** A valid slot; `extra` holds further keys as JSON text, for example R"("weight": 5)". */
juce::String slot (const juce::String& id, const juce::String& clickUrl = "https://sponsor.example.com/", const juce::String& extra = {})
{
    // The values are pasted in without escaping, so an id or address holding a quote or backslash
    // would break the JSON. Text of that kind has to arrive through extra, already encoded.
    return "{\"id\": \"" + id + "\", \"sponsor_name\": \"Acme\", \"headline\": \"Buy\", \"click_url\": \"" + clickUrl
           + "\"" + (extra.isNotEmpty() ? ", " + extra : juce::String()) + "}";
}

// Both arguments are raw JSON: each slot is a complete value, which lets a test add something that
// is no object, and allowedHosts is a whole array. An empty allowedHosts leaves the key out, which
// is a different case from passing "[]".
juce::String feed (const juce::StringArray& slots, const juce::String& allowedHosts = {})
{
    return "{\"schema_version\": \"sponsor_feed_v1\", "
           + (allowedHosts.isNotEmpty() ? "\"allowed_click_hosts\": " + allowedHosts + ", " : juce::String())
           + "\"slots\": [" + slots.joinIntoString (", ") + "]}";
}

// Uses EXPECT because a gtest ASSERT cannot stand in a function that returns a value. When nothing
// was parsed it returns a default card, so the caller's checks fail normally instead of reading
// front() of an empty vector.
SponsorCard onlyCard (const juce::String& feedText)
{
    const auto cards = parseSponsorFeed (feedText);
    EXPECT_EQ (cards.size(), 1u) << feedText;
    return cards.empty() ? SponsorCard() : cards.front();
}
} // namespace

TEST (SponsorFeedTest, AFeedKeepsItsFirst32ValidSlotsInOrder)
{
    // Three invalid slots come first: a string, one with an empty id and one with a plain http
    // address. They must not use up the limit; if they did, the last card would be card_28 and not
    // card_31.
    juce::StringArray slots { "\"not an object\"", slot ("", "https://a.example.com/"), slot ("no_https", "http://a.example.com/") };

    for (int i = 0; i < 40; ++i)
        slots.add (slot ("card_" + juce::String (i)));

    const auto cards = parseSponsorFeed (feed (slots));
    // ASSERT stops the test here, since front() and back() need a vector that is not empty.
    ASSERT_EQ (cards.size(), 32u);
    EXPECT_EQ (cards.front().id, "card_0");
    EXPECT_EQ (cards.back().id, "card_31");
}

TEST (SponsorFeedTest, OnlyAnObjectOfTheFirstSchemaIsAFeed)
{
    struct Case
    {
        const char* name;
        juce::String text;
        size_t cards;
    };
    const juce::String slots = "\"slots\": [" + slot ("a") + "]";
    // Blanks around the version are ignored but its case is not. Every other kind of wrong input,
    // from a bare array to cut-off JSON, yields zero cards.
    const Case cases[] = {
        { "blank version", "{\"schema_version\": \"  sponsor_feed_v1 \", " + slots + "}", 1 },
        { "other case", "{\"schema_version\": \"Sponsor_Feed_V1\", " + slots + "}", 0 },
        { "other version", "{\"schema_version\": \"sponsor_feed_v2\", " + slots + "}", 0 },
        { "no version", "{" + slots + "}", 0 },
        { "an array", "[" + slot ("a") + "]", 0 },
        { "not JSON", "{\"schema_version\": \"sponsor_feed_v1\", \"slots\": [", 0 },
        { "empty", "   ", 0 },
        { "slots not a list", "{\"schema_version\": \"sponsor_feed_v1\", \"slots\": {}}", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (parseSponsorFeed (c.text).size(), c.cards);
    }
}

TEST (SponsorFeedTest, AllowedClickHostsAdmitTheirSubDomainsButNoLookAlikes)
{
    struct Case
    {
        const char* clickUrl;
        bool accepted;
    };
    // A host matches when it equals the allowed name or ends with it after a dot, so
    // badexample.com fails although its last letters fit. Case and port do not count, while user
    // information or plain http refuses the address even on an allowed host.
    const Case cases[] = {
        { "https://example.com/deal", true },
        { "https://shop.example.com/deal", true },
        { "https://a.b.EXAMPLE.com/deal", true },
        { "https://example.com:8443/deal", true },
        { "https://badexample.com/deal", false },
        { "https://example.com.evil.net/deal", false },
        { "https://other.org/deal", false },
        { "https://user@example.com/deal", false },
        { "http://example.com/deal", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.clickUrl);
        // The list entry has blanks and a capital, so it must be normalised before comparing. The
        // empty second entry must be ignored: taken as a suffix it would match any host, and
        // other.org would get in.
        EXPECT_EQ (parseSponsorFeed (feed ({ slot ("a", c.clickUrl) }, "[\" Example.com \", \"\"]")).size(),
                   c.accepted ? 1u : 0u);
    }

    // Without a list, or with an empty one, any safe address will do.
    EXPECT_EQ (parseSponsorFeed (feed ({ slot ("a", "https://other.org/") }, "[]")).size(), 1u);
    EXPECT_EQ (parseSponsorFeed (feed ({ slot ("a", "https://other.org/") })).size(), 1u);
}

TEST (SponsorFeedTest, ASlotNeedsItsIdNameHeadlineAndASafeClickAddress)
{
    // Each row breaks one requirement and keeps the others valid, so a failure points at a single
    // rule. The javascript row needs the delimiter x, because its text contains a parenthesis
    // followed by a quote, which would end a plain raw string.
    const char* slots[] = {
        R"({"sponsor_name": "Acme", "headline": "Buy", "click_url": "https://a.example.com/"})",
        R"({"id": " ", "sponsor_name": "Acme", "headline": "Buy", "click_url": "https://a.example.com/"})",
        R"({"id": "a", "headline": "Buy", "click_url": "https://a.example.com/"})",
        R"({"id": "a", "sponsor_name": "Acme", "click_url": "https://a.example.com/"})",
        R"({"id": "a", "sponsor_name": "Acme", "headline": "Buy"})",
        R"x({"id": "a", "sponsor_name": "Acme", "headline": "Buy", "click_url": "javascript:alert(1)"})x",
        R"({"id": "a", "sponsor_name": "Acme", "headline": "Buy", "click_url": "https://nodot/"})",
    };

    for (const auto* s : slots)
    {
        SCOPED_TRACE (s);
        EXPECT_TRUE (parseSponsorFeed (feed ({ s })).empty());
    }
}

TEST (SponsorFeedTest, ACardTakesItsFieldsWithDefaultsAndDropsUnsafeOptionalAddresses)
{
    // The slot has only the required keys, so everything checked after the id is a default. The
    // blanks around the id must be trimmed.
    const auto plain = onlyCard (feed ({ slot ("  plain  ") }));
    EXPECT_EQ (plain.id, "plain");
    EXPECT_EQ (plain.network, "direct");
    EXPECT_EQ (plain.creative_type, "native_card");
    EXPECT_EQ (plain.cta_label, "Explore");
    EXPECT_EQ (plain.disclosure_label, "Sponsored");
    EXPECT_EQ (plain.min_view_ms, 1000);
    EXPECT_EQ (plain.rotation_seconds, 30);
    EXPECT_EQ (plain.max_impressions_per_day, 6);
    EXPECT_EQ (plain.weight, 100);

    const auto full = onlyCard (feed ({ slot ("full",
                                              "https://a.example.com/",
                                              R"("body": " Text ", "cta_label": " Go ", "image_url": "http://a.example.com/i.png",
                                                 "impression_beacon_url": "https://t.example.com/b", "disclosure_label": "AD")") }));
    EXPECT_EQ (full.body, "Text");
    EXPECT_EQ (full.cta_label, "Go");
    // An optional address that is not https is emptied and the card stays, whereas the same fault
    // in click_url drops the whole slot.
    EXPECT_EQ (full.image_url, "");
    EXPECT_EQ (full.impression_beacon_url, "https://t.example.com/b");
    EXPECT_EQ (full.disclosure_label, "Ad");
}

TEST (SponsorFeedTest, NumbersAreClampedIntoTheirRanges)
{
    struct Case
    {
        const char* keys;
        int minView, rotation, maxPerDay, weight;
    };
    // The ranges are 1000 to 10000 for the view time, 30 to 300 for the rotation, 1 to 50 for the
    // daily maximum and 1 to 1000 for the weight. Fractions are cut, so 2500.9 gives 2500, and a
    // number written as a string counts. priority is used only when weight is absent, and the
    // house tier raises the default daily maximum from 6 to 24.
    const Case cases[] = {
        { R"("min_view_ms": 50, "rotation_seconds": 5, "max_impressions_per_day": 0)", 1000, 30, 1, 100 },
        { R"("min_view_ms": 60000, "rotation_seconds": 600, "max_impressions_per_day": 99)", 10000, 300, 50, 100 },
        { R"("min_view_ms": 2500.9, "rotation_seconds": "45", "weight": 0)", 2500, 45, 6, 1 },
        { R"("priority": 5000)", 1000, 30, 6, 1000 },
        { R"("weight": 7, "priority": 5000)", 1000, 30, 6, 7 },
        { R"("min_view_ms": 1e300, "max_impressions_per_day": -1e300)", 10000, 30, 1, 100 },
        { R"("tier": "house")", 1000, 30, 24, 100 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.keys);
        // The 1e300 row needs the clamp to happen while the value is still a double, because
        // converting a double that does not fit into an int is undefined behaviour in C++.
        const auto card = onlyCard (feed ({ slot ("a", "https://a.example.com/", c.keys) }));
        EXPECT_EQ (card.min_view_ms, c.minView);
        EXPECT_EQ (card.rotation_seconds, c.rotation);
        EXPECT_EQ (card.max_impressions_per_day, c.maxPerDay);
        EXPECT_EQ (card.weight, c.weight);
    }
}

TEST (SponsorFeedTest, AnHtmlCardWithAnUnsafeSnippetBecomesANativeCard)
{
    struct Case
    {
        const char* snippet;
        bool kept;
    };
    // Each refused row holds one forbidden piece: a script, iframe, object or embed tag, a
    // javascript address, or an onload or onerror handler. Upper and mixed case must be caught as
    // well, and a blank snippet counts as none.
    const Case cases[] = {
        { "<b>Deal</b>", true },
        { "<img src=x ONLOAD=go()>", false },
        { "<SCRIPT>x</SCRIPT>", false },
        { "<a href='JavaScript:x'>", false },
        { "<iframe src=y>", false },
        { "<object>", false },
        { "<embed>", false },
        { "<img onerror=z>", false },
        { "  ", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.snippet);
        // JSON::toString quotes and escapes the snippet, which slot() would not do. The creative
        // type has blanks and capitals, so the kept row also shows that it is normalised.
        const auto extra = "\"creative_type\": \" WebView_HTML \", \"html_snippet\": "
                           + juce::JSON::toString (juce::var (c.snippet));
        const auto card = onlyCard (feed ({ slot ("a", "https://a.example.com/", extra) }));
        // A refused snippet does not cost the slot: onlyCard still expects one card, which falls
        // back to the native type with its snippet emptied.
        EXPECT_EQ (card.creative_type, c.kept ? "webview_html" : "native_card");
        EXPECT_EQ (card.html_snippet, c.kept ? juce::String (c.snippet) : juce::String());
    }
}

TEST (SponsorFeedTest, NetworkDisclosureAndClickHostFollowTheirFixedWordings)
{
    // Each pair is the network name and the tier. A known name wins, so Carbon with the house tier
    // stays carbon. For an unknown name the tier decides: house gives house, free_network gives
    // ethicalads, and anything else gives direct.
    const std::pair<std::pair<const char*, const char*>, const char*> networks[] = {
        { { "Carbon", "house" }, "carbon" },     { { " ETHICALADS ", "" }, "ethicalads" },
        { { "Direct", "free_network" }, "direct" }, { { "adnet", "free_network" }, "ethicalads" },
        { { "adnet", " House " }, "house" },     { { "", "" }, "direct" },
        { { "adnet", "premium" }, "direct" },
    };

    for (const auto& [in, expected] : networks)
        EXPECT_EQ (normaliseSponsorNetwork (in.first, in.second), expected) << in.first << " / " << in.second;

    // A label must match one of the fixed wordings as a whole, ignoring case and outer blanks, and
    // comes back in the fixed spelling. Anything else turns into Sponsored, so a feed cannot word
    // its own disclosure.
    const std::pair<const char*, const char*> labels[] = {
        { "AD", "Ad" },
        { " paid ADVERTISEMENT ", "Paid Advertisement" },
        { "sponsored", "Sponsored" },
        { "Sponsored - ORVANE may earn a commission", "Sponsored - Orvane may earn a commission" },
        { "Advertisement", "Sponsored" },
        { "Totally not an ad", "Sponsored" },
        { "", "Sponsored" },
    };

    for (const auto& [in, expected] : labels)
        EXPECT_EQ (normaliseDisclosureLabel (in), expected) << in;

    // The host ends at the first port, path, query or fragment mark and is lower-cased, which
    // makes it fit for comparing with the allowed hosts. An address that would be refused as a
    // click address gives an empty host.
    const std::pair<const char*, const char*> hosts[] = {
        { "https://Shop.Example.com:8443/x?y#z", "shop.example.com" },
        { "https://example.com?x=1", "example.com" },
        { "https://example.com#top", "example.com" },
        { "http://example.com/", "" },
        { "https://user@example.com/", "" },
    };

    for (const auto& [in, expected] : hosts)
        EXPECT_EQ (sponsorClickHost (in), expected) << in;
}

TEST (SponsorFeedTest, TheHouseCardsAreSixSafeCardsOfTheApplicationsOwnFeatures)
{
    const auto cards = buildHouseSponsorCards();
    ASSERT_EQ (cards.size(), 6u);
    EXPECT_EQ (cards.front().id, "house_producer_agent");
    EXPECT_EQ (cards.back().id, "house_mix_export");

    for (const auto& card : cards)
    {
        SCOPED_TRACE (card.id.toStdString());
        EXPECT_TRUE (card.id.startsWith ("house_"));
        EXPECT_TRUE (isSafeHttpsUrl (card.click_url));
        // The campaign must repeat the card's own id, so renaming a house card means changing its
        // address as well.
        EXPECT_TRUE (card.click_url.endsWith ("utm_source=orvane_desktop&utm_medium=sponsor_card&utm_campaign=" + card.id));
        EXPECT_EQ (card.network, "house");
        // This is the same daily maximum that a feed slot of the house tier gets by default.
        EXPECT_EQ (card.max_impressions_per_day, 24);
        EXPECT_FALSE (card.headline.isEmpty());
        EXPECT_TRUE (card.cta_label.endsWith ("->"));
        // Each card speaks for this application, and its page is on a name reserved for examples.
        EXPECT_EQ (card.sponsor_name, "Orvane");
        EXPECT_TRUE (sponsorClickHost (card.click_url).endsWith (".example")) << card.click_url;
    }
}
