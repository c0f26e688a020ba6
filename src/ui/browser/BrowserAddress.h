#pragma once

#include <juce_core/juce_core.h>

// Address rules of the studio browser. Every address that reaches a web view passes
// normaliseBrowserAddress first. Pure functions: any thread.

/** Accepts plain http(s) addresses and completes bare host names; everything else (other schemes,
    blanks, control characters) comes back empty with accepted false. */
juce::String normaliseBrowserAddress (const juce::String& text, bool& accepted);

/** The same, for callers that only need the address (empty when rejected). */
juce::String normaliseBrowserAddress (const juce::String& text);

/** The loopback name, 127.0.0.1, or any dotted IPv4 address. */
bool isLocalBrowserHost (const juce::String& host);

/** Scheme, "://", host and port of the normalised address, in lower case; empty when rejected. */
juce::String originOfBrowserAddress (const juce::String& text);

/** The host (with its port) after "://", lower case; no normalisation. */
juce::String hostOfBrowserAddress (const juce::String& address);

/** A short tab title: the given title cut to 48 characters, else a name from the host. */
juce::String browserTabTitle (const juce::String& address, const juce::String& title);

/** Two addresses that show the same media have the same key (time parameters and fragments
    never change it). */
juce::String mediaKeyForAddress (const juce::String& address);

/** The trimmed value of the first parameter whose name matches (case ignored), else empty. */
juce::String queryParameterValue (const juce::String& query, const juce::String& name);

namespace BrowserSites
{
constexpr const char* videoStartPage = "https://www.youtube.com/";
constexpr const char* spliceSoundsPage = "https://splice.com/sounds";
constexpr const char* freesoundStartPage = "https://freesound.org/";
constexpr const char* localDocsPage = "http://127.0.0.1:18421/docs";
} // namespace BrowserSites
