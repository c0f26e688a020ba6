#pragma once

#include "ui/prompt/SponsorCard.h"

#include <vector>

/** The sponsor feed "sponsor_feed_v1" and the small text rules its cards share. Every function
    here reads only its arguments, so the overlay's download thread may call them. */

/** The accepted cards of a feed text, at most 32, in feed order; empty when the text is no usable feed. */
std::vector<SponsorCard> parseSponsorFeed (const juce::String& feedText);

/** The built-in house cards, a new list on every call. */
std::vector<SponsorCard> buildHouseSponsorCards();

/** One of the few disclosure wordings a card may show; anything else reads "Sponsored". */
juce::String normaliseDisclosureLabel (const juce::String& label);

/** The lower-case host of a safe https address, without its port; empty for any other address. */
juce::String sponsorClickHost (const juce::String& url);

juce::String normaliseSponsorNetwork (const juce::String& network, const juce::String& tier);

/** True when an HTML snippet holds a script, an event handler or an embedded frame or object. */
bool containsUnsafeSponsorHtml (const juce::String& html);
