/*
 * Checks the sponsor card's web view against a fake that records what it is asked to load. One
 * test shows a card, then feeds the page the fake received, along with other addresses, to
 * pageAboutToLoad, and compares what is allowed with what reaches onOpenLink. The other decodes a
 * built card page and checks the order of its parts.
 */
#include "support/FakeWebView.h"
#include "ui/prompt/SponsorWebView.h"

#include <gtest/gtest.h>

using View = ProgressOverlay::SponsorWebView;

TEST (SponsorWebView, LoadsItsCardPageOnceAndHandsLinksOutInsteadOfBrowsing)
{
    testsupport::FakeWebView::install();
    View view;
    juce::StringArray opened;
    view.onOpenLink = [&opened] (const juce::String& url) { opened.add (url); };

    SponsorCard card;
    card.html_snippet = "<a href=\"https://sponsor.example.com/deal\">Deal</a>";
    view.showCard (card);
    auto* fake = testsupport::FakeWebView::newest();
    ASSERT_NE (fake, nullptr);
    ASSERT_EQ (fake->loads.size(), 1);
    const auto page = fake->loads[0];
    ASSERT_TRUE (page.startsWith (View::cardPagePrefix));

    struct Case
    {
        const char* url;
        bool allowed;
        const char* handedOut;
    };
    // Two rows point into the text held by page, so page has to outlive this table.
    const Case cases[] = {
        { "  ", true, "" },
        { "ABOUT:BLANK", true, "" },
        { page.toRawUTF8(), true, "" },                                   // the card page, once
        { page.toRawUTF8(), false, "" },                                  // a page that navigates to another data page
        { "https://sponsor.example.com/deal", false, "https://sponsor.example.com/deal" },
        { "http://sponsor.example.com/deal", false, "" },
        { "https://user@sponsor.example.com/", false, "" },
        { "javascript:alert(1)", false, "" },
    };

    // Row order matters: the card page is allowed the first time and the identical address is
    // refused the second time.
    for (const auto& c : cases)
    {
        opened.clear();
        EXPECT_EQ (view.pageAboutToLoad (c.url), c.allowed) << juce::String (c.url).substring (0, 60);
        EXPECT_EQ (opened.joinIntoString (","), c.handedOut) << juce::String (c.url).substring (0, 60);
    }

    // A popup request returns nothing, so the callback is the only evidence: the padded https
    // address arrives trimmed, the http one not at all.
    opened.clear();
    view.newWindowAttemptingToLoad (" https://sponsor.example.com/popup ");
    view.newWindowAttemptingToLoad ("http://sponsor.example.com/popup");
    EXPECT_EQ (opened.joinIntoString (","), "https://sponsor.example.com/popup");
}

TEST (SponsorWebView, TheCardPageForbidsScriptsBeforeTheSnippet)
{
    SponsorCard card;
    card.html_snippet = "<svg><animate onbegin=alert(1)></svg>";
    const auto page = View::buildCardPage (card);
    juce::MemoryOutputStream decoded;
    ASSERT_TRUE (juce::Base64::convertFromBase64 (decoded, page.fromFirstOccurrenceOf (",", false, false)));
    const auto html = decoded.toString();
    // indexOf gives -1 for absent text, which would satisfy the comparisons below, hence the
    // assertion first.
    const int policy = html.indexOf ("Content-Security-Policy\" content=\"default-src 'none'; img-src https:;");
    ASSERT_GE (policy, 0) << html;
    EXPECT_LT (policy, html.indexOf ("<svg>"));
    EXPECT_LT (policy, html.indexOf ("</head>"));
}
