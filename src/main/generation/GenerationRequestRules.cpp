/*
 * Holds the rules that turn a prompt, the mixer tree and two sets of options into the values of a
 * generation request. The functions keep no state of their own. Options are merged first, with
 * overrides written over the panel's values, and the merged object is then applied to the request
 * together with the overrides alone, because the bar count is taken from those only.
 */
#include "main/generation/GenerationRequestRules.h"

#include "project/Identifiers.h"
#include "project/ProjectTree.h"

#include <cmath>

namespace IDs = Project::IDs;

namespace
{
constexpr int minPromptTempo = 40;
constexpr int maxPromptTempo = 240;

bool isWordCharacter (juce::juce_wchar c)
{
    return juce::CharacterFunctions::isLetterOrDigit (c);
}

void copyProperties (const juce::var& from, juce::DynamicObject& to)
{
    if (auto* object = from.getDynamicObject())
        for (const auto& property : object->getProperties())
            to.setProperty (property.name, property.value);
}

// A property that holds a method counts as absent, so the callers convert plain values only.
bool holdsProperty (const juce::var& object, const juce::Identifier& name)
{
    if (auto* o = object.getDynamicObject())
        return o->hasProperty (name) && ! o->getProperty (name).isMethod();

    return false;
}

/** A JSON number as an int without the undefined cast of a huge double. */
int clampedInt (const juce::var& value, int low, int high)
{
    const double d = (double) value;
    // NaN and infinity give the low bound; other values are limited while still a double, so the
    // cast to int stays in range.
    return std::isfinite (d) ? (int) juce::jlimit ((double) low, (double) high, d) : low;
}
} // namespace

// Scans left from each "bpm": in "at 120 BPM" the blank is skipped, then the digits 120 are
// collected. A candidate that fails moves the search on, so "300 bpm, then 90 bpm" gives 90.
int tempoFromPrompt (const juce::String& prompt)
{
    const auto text = prompt.toLowerCase();
    const int length = text.length();

    for (int p = text.indexOf ("bpm"); p >= 0; p = text.indexOf (p + 3, "bpm"))
    {
        // A letter or digit right after the match, as in "120 bpms", makes it part of a longer
        // word.
        if (p + 3 < length && isWordCharacter (text[p + 3]))
            continue;

        int i = p - 1;

        while (i >= 0 && juce::CharacterFunctions::isWhitespace (text[i]))
            --i;

        const int digitsEnd = i + 1;

        while (i >= 0 && juce::CharacterFunctions::isDigit (text[i]))
            --i;

        const int digitsStart = i + 1;

        // Refuses a "bpm" without digits before it, and digits glued to a word, as in "v120 bpm".
        if (digitsEnd == digitsStart || (i >= 0 && isWordCharacter (text[i])))
            continue;

        // beyond three significant digits no number is a tempo in range, and it could overflow an int
        const auto digits = text.substring (digitsStart, digitsEnd).trimCharactersAtStart ("0");

        if (digits.length() > 3)
            continue;

        const int tempo = digits.getIntValue();

        if (tempo >= minPromptTempo && tempo <= maxPromptTempo)
            return tempo;
    }

    return 0;
}

juce::StringArray collectInstrumentPaths (const juce::ValueTree& mixer, const juce::String& selectedInstrumentPath)
{
    juce::StringArray paths;

    for (const auto& child : mixer)
    {
        if (! child.hasType (IDs::TRACK) || Project::isAudioTrack (child))
            continue;

        if (const auto path = child.getProperty (IDs::path).toString(); path.isNotEmpty())
            paths.add (path);
    }

    if (selectedInstrumentPath.isNotEmpty() && ! paths.contains (selectedInstrumentPath))
        paths.add (selectedInstrumentPath);

    return paths;
}

juce::var mergeGenerationOptions (const juce::var& panelOptions, const juce::var& overrides)
{
    auto merged = juce::var (new juce::DynamicObject());
    auto* object = merged.getDynamicObject();
    copyProperties (panelOptions, *object);
    copyProperties (overrides, *object);

    // The void result lets applyGenerationOptions leave the request's own options as they are.
    return object->getProperties().isEmpty() ? juce::var() : merged;
}

void applyGenerationOptions (GenerationRequest& request, const juce::var& merged, const juce::var& overrides)
{
    // Looks in the overrides and not in the merged object: a duration_bars that comes from the
    // panel does not change request.bars.
    if (holdsProperty (overrides, "duration_bars"))
        request.bars = clampedInt (overrides["duration_bars"], 0, 100000);

    if (holdsProperty (merged, "duration_seconds"))
        request.durationSeconds = (double) merged["duration_seconds"];

    if (holdsProperty (merged, "explicit_duration"))
        request.explicitDuration = (bool) merged["explicit_duration"];

    if (holdsProperty (merged, "vocal_pocket"))
        request.vocalPocket = (bool) merged["vocal_pocket"];

    if (merged.getDynamicObject() != nullptr)
        request.options = merged;
}
