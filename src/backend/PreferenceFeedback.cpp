/*
 * Turns one feedback record into the JSON object sent to the backend, and formats local times as
 * ISO 8601 text. The version, session, timestamp, genre and signal type are written every time,
 * with a fallback where the record's text is empty. The remaining keys appear only when their
 * field holds something usable, so a missing key means that nothing was given. The time formatter
 * supplies the timestamp when the record brings none.
 */
#include "backend/PreferenceFeedback.h"

#include "backend/JsonFields.h"

#include <cmath>

using namespace jsonfields;

namespace
{
juce::String twoDigits (int value)
{
    return juce::String (value).paddedLeft ('0', 2);
}

juce::var namesArray (const juce::StringArray& names)
{
    return stringArrayToVar (names, true);
}
} // namespace

juce::String formatIsoLocalTime (const juce::Time& time)
{
    // built by hand: printf-style formatting would follow the C locale's decimal comma
    juce::String text;
    // JUCE counts months from 0, so January needs the added 1 to come out as "01".
    text << juce::String (time.getYear()).paddedLeft ('0', 4) << "-" << twoDigits (time.getMonth() + 1) << "-"
         << twoDigits (time.getDayOfMonth()) << "T" << twoDigits (time.getHours()) << ":"
         << twoDigits (time.getMinutes()) << ":" << twoDigits (time.getSeconds()) << "."
         << juce::String (time.getMilliseconds()).paddedLeft ('0', 3);

    auto offsetMinutes = time.getUTCOffsetSeconds() / 60;

    if (offsetMinutes == 0)
        return text + "Z";

    // the sign is written apart so that an offset under an hour west of UTC keeps its minus
    auto magnitude = std::abs (offsetMinutes);
    // An offset of -210 minutes has the magnitude 210 and gives "-03:30".
    text << (offsetMinutes < 0 ? "-" : "+") << twoDigits (magnitude / 60) << ":" << twoDigits (magnitude % 60);
    return text;
}

juce::var PreferenceFeedback::toVar() const
{
    auto result = newObject();
    auto* o = result.getDynamicObject();
    o->setProperty ("schema_version", 1);

    if (feedbackId.isNotEmpty())
        o->setProperty ("feedback_id", feedbackId);

    o->setProperty ("session_id", sessionId.isNotEmpty() ? sessionId : juce::String ("default"));
    o->setProperty ("timestamp_utc", timestampUtc.isNotEmpty() ? timestampUtc
                                                               : formatIsoLocalTime (juce::Time::getCurrentTime()));
    o->setProperty ("genre_id", genreId.isNotEmpty() ? genreId : juce::String ("unknown"));
    o->setProperty ("signal_type", signalType.isNotEmpty() ? signalType : juce::String ("kept"));

    // 0 and any other number mean no label, and the key is then absent.
    if (binaryLabel == 1 || binaryLabel == -1)
        o->setProperty ("binary_label", binaryLabel);

    if (planHash.isNotEmpty())
        o->setProperty ("plan_hash", planHash);

    if (chosenPlanHash.isNotEmpty())
        o->setProperty ("chosen_plan_hash", chosenPlanHash);

    if (rejectedPlanHash.isNotEmpty())
        o->setProperty ("rejected_plan_hash", rejectedPlanHash);

    // Infinity would pass the lower bound alone, hence the finite test.
    if (std::isfinite (dwellSeconds) && dwellSeconds >= 0.0)
        o->setProperty ("dwell_seconds", dwellSeconds);

    // NaN fails these comparisons, so it is left out like the default of -1.
    if (verifierReward >= 0.0 && verifierReward <= 1.0)
        o->setProperty ("verifier_reward", verifierReward);

    if (providerTag.isNotEmpty())
        o->setProperty ("provider_tag", providerTag);

    // An opinion of nothing but white space counts as none.
    auto opinion = opinionMarkdown.trim();

    if (opinion.isNotEmpty())
        o->setProperty ("opinion_markdown", opinion);

    auto sections = namesArray (highlightedSections);

    if (sections.size() > 0)
        o->setProperty ("highlighted_sections", sections);

    if (! highlightedBarRanges.empty())
    {
        juce::Array<juce::var> ranges;

        for (auto& [first, last] : highlightedBarRanges)
        {
            // Swapped ends are put in order and negative bars raised to 0: (7, 3) becomes [3, 7].
            // Taking low into the second maximum keeps the end from falling below the start, so
            // (-4, -2) becomes [0, 0].
            auto low = juce::jmax (0, juce::jmin (first, last));
            auto high = juce::jmax (low, first, last);
            ranges.add (juce::Array<juce::var> { low, high });
        }

        o->setProperty ("highlighted_bar_ranges", ranges);
    }

    auto tracks = namesArray (highlightedTracks);

    if (tracks.size() > 0)
        o->setProperty ("highlighted_tracks", tracks);

    return result;
}
