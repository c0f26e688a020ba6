#pragma once

#include <juce_core/juce_core.h>

/** One card of the progress overlay: from a sponsor feed or the built-in house list. A plain,
    copyable value. */
struct SponsorCard
{
    juce::String id;
    juce::String network{ "direct" };
    juce::String creative_type{ "native_card" };
    juce::String sponsor_name;
    juce::String headline;
    juce::String body;
    juce::String cta_label;
    juce::String click_url;
    juce::String image_url;
    juce::String html_snippet;
    juce::String impression_beacon_url;
    juce::String disclosure_label{ "Sponsored" };
    int min_view_ms = 1000;
    int rotation_seconds = 30;
    int max_impressions_per_day = 6;
    int weight = 100;
};
