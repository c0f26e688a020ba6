/*
 * Shows a card's HTML page in a WebKit view and keeps the view on it. showCard arms a flag and
 * starts the load, and pageAboutToLoad spends the flag on the card's data address, so each
 * showCard admits one such page. Refused https navigations go to onOpenLink.
 */
#include "ui/prompt/SponsorWebView.h"

namespace
{
WebKitView::Options sponsorViewOptions()
{
    WebKitView::Options options;
    options.background = juce::Colour (0xff1e1e1e);
    return options; // no data folder, no bridge to the host: the page keeps nothing and can ask nothing
}
} // namespace

using View = ProgressOverlay::SponsorWebView;

View::SponsorWebView() : WebKitView (sponsorViewOptions()) {}

View::~SponsorWebView() { onOpenLink = nullptr; }

juce::String View::buildCardPage (const SponsorCard& card)
{
    // The feed's word list cannot catch every script form, so the page itself forbids scripts.
    const juce::String html = "<!DOCTYPE html><html><head>"
                              "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src https:; "
                              "style-src 'unsafe-inline'\">"
                              "<meta charset=\"utf-8\"><style>body{margin:0;background:#1e1e1e;color:#e6e6ec;"
                              "font-family:sans-serif;font-size:12px;overflow:hidden}</style></head><body>"
                              + card.html_snippet + "</body></html>";
    const auto utf8 = html.toUTF8();
    // sizeInBytes counts the terminating null, which the - 1 keeps out of the encoded page.
    return juce::String (cardPagePrefix) + juce::Base64::toBase64 (utf8.getAddress(), utf8.sizeInBytes() - 1);
}

void View::showCard (const SponsorCard& card)
{
    // Must be set before the load starts, or pageAboutToLoad would refuse the card's own page.
    expectingCardPage = true;
    goToURL (buildCardPage (card));
}

bool View::pageAboutToLoad (const juce::String& newUrl)
{
    const auto url = newUrl.trim();

    if (url.isEmpty() || url.equalsIgnoreCase ("about:blank"))
        return true;

    if (expectingCardPage && url.startsWithIgnoreCase (cardPagePrefix))
    {
        // Spent at once, so a later data address is refused until the next showCard.
        expectingCardPage = false;
        return true;
    }

    if (isSafeHttpsUrl (url) && onOpenLink != nullptr)
        onOpenLink (url);

    return false;
}

void View::newWindowAttemptingToLoad (const juce::String& url)
{
    const auto trimmed = url.trim();

    if (isSafeHttpsUrl (trimmed) && onOpenLink != nullptr)
        onOpenLink (trimmed);
}
