#pragma once

#include "ui/browser/WebKitView.h"
#include "ui/prompt/ProgressOverlay.h"

/** Loads one card page as a data address and refuses every other navigation; a link the card's
    page follows, or a window it opens, goes to onOpenLink when it is a safe https address. */
class ProgressOverlay::SponsorWebView : public WebKitView
{
public:
    static constexpr const char* cardPagePrefix = "data:text/html;charset=utf-8;base64,";

    SponsorWebView();
    ~SponsorWebView() override;

    /** The card's snippet in a page whose policy allows no script, no frame and only https images. */
    static juce::String buildCardPage (const SponsorCard& card);
    /** Sets expectingCardPage and loads the card's page. */
    void showCard (const SponsorCard& card);

    bool pageAboutToLoad (const juce::String& newUrl) override;
    void newWindowAttemptingToLoad (const juce::String& url) override;

    std::function<void (const juce::String&)> onOpenLink;
    bool expectingCardPage = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SponsorWebView)
};
