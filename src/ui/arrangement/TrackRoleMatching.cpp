/*
 * Decides whether a track name answers a list of requested names or roles.
 * trackMatchesRequestedNames lower-cases both sides, extracts a role the name declares, and puts
 * each request to trackRoleMatches until one fits. A declared role replaces the whole name as the
 * subject and is judged strictly; otherwise the full name is searched more loosely. The word tests
 * are case-sensitive substring searches, so trackRoleMatches depends on lower-cased input.
 */
#include "ui/arrangement/TrackRoleMatching.h"

#include <initializer_list>

namespace UI
{
namespace
{
bool containsAny (const juce::String& text, std::initializer_list<const char*> words)
{
    for (const auto* word : words)
        if (text.contains (word))
            return true;

    return false;
}

bool isOneOf (const juce::String& text, std::initializer_list<const char*> words)
{
    for (const auto* word : words)
        if (text == word)
            return true;

    return false;
}

// One of four signs is enough: a lead word, brass, a synth not qualified as an accompanying part,
// or, in loose mode, such a guitar. So "synth arp" passes and "synth bass" does not, while "pad"
// rules a subject out before anything else is looked at.
bool leadMatches (const juce::String& subject, bool strict)
{
    if (subject.contains ("pad"))
        return false;

    const bool noLeadWord = !containsAny (subject, { "lead", "melod", "solo", "vocal", "sax", "flute", "horn" });
    const bool noBrass = !subject.contains ("brass");
    const bool noPlainSynth = !subject.contains ("synth") || containsAny (subject, { "pad", "bass", "key", "chord" });
    const bool noLeadGuitar = strict || !containsAny (subject, { "guitar", "gtr" })
                              || containsAny (subject, { "key", "rhythm", "chord", "bass" });
    return !(noLeadWord && noBrass && noPlainSynth && noLeadGuitar);
}

// The role a track name declares: "Rhodes (keys)" or "Bass: 808 line"; empty when none.
juce::String declaredRole (const juce::String& lowerName)
{
    const int open = lowerName.lastIndexOfChar ('(');
    const int close = lowerName.lastIndexOfChar (')');

    // The last parentheses win, and their text counts whether or not it is a known role. In
    // "rhodes (keys)" they sit at 7 and 12, giving "keys". Empty ones fall through to the colon.
    if (open >= 0 && open + 1 < close)
        return lowerName.substring (open + 1, close).trim();

    const int colon = lowerName.indexOfChar (':');

    if (colon >= 1 && colon <= 16)
    {
        const auto word = lowerName.substring (0, colon).trim();

        // Text before a colon counts only if it is a listed word: "bass: 808 line" declares
        // "bass", but "verse: piano" declares nothing and is later matched by its whole name.
        if (isOneOf (word, { "drums", "drum", "percussion", "bass", "keys", "key", "harmony", "chords", "lead",
                             "melody", "pad", "pads", "strings", "string", "brass", "horns", "guitar", "gtr",
                             "vocals", "vocal", "vox" }))
            return word;
    }

    return {};
}
} // namespace

bool trackRoleMatches (const juce::String& requested, const juce::String& subject, bool strict)
{
    // An exact match comes first, so a request equal to the subject succeeds whatever the role
    // rules below say.
    if (requested == subject)
        return true;

    if (isOneOf (requested, { "drums", "drum", "percussion" }))
        return containsAny (subject, { "drum", "perc", "kit", "kick", "snare", "hat" });

    if (requested == "bass")
        return containsAny (subject, { "bass", "808", "sub" });

    if (isOneOf (requested, { "pad", "pads" }))
        return subject.contains ("pad") || (!strict && containsAny (subject, { "atmos", "texture" }));

    if (isOneOf (requested, { "strings", "string" }))
        return containsAny (subject, { "string", "violin", "cello", "viola" });

    if (isOneOf (requested, { "brass", "horns" }))
        return containsAny (subject, { "brass", "horn", "trumpet", "trombone" });

    if (isOneOf (requested, { "guitar", "gtr" }))
        return containsAny (subject, { "guitar", "gtr" });

    if (isOneOf (requested, { "vocals", "vocal", "vox" }))
        return containsAny (subject, { "vocal", "vox", "voice", "choir", "sing" });

    // A pad is excluded here but accepted for harmony: "organ pad" answers "chords" and not
    // "keys".
    if (isOneOf (requested, { "keys", "key" }))
        return !subject.contains ("pad")
               && containsAny (subject, { "key", "piano", "rhodes", "wurl", "organ", "clav", "chord", "harm", "rhythm" });

    if (isOneOf (requested, { "harmony", "chords" }))
        return containsAny (subject,
                            { "key", "piano", "rhodes", "wurl", "organ", "clav", "pad", "chord", "harm", "rhythm",
                              "string" });

    if (isOneOf (requested, { "lead", "melody" }))
        return leadMatches (subject, strict);

    // A request that is no known role is looked up as part of the subject.
    return subject.contains (requested);
}

bool trackMatchesRequestedNames (const juce::String& trackName, const juce::StringArray& requested)
{
    if (requested.isEmpty())
        return true;

    const auto name = trackName.trim().toLowerCase();
    const auto role = declaredRole (name);

    for (const auto& entry : requested)
    {
        const auto wanted = entry.trim().toLowerCase();

        // Blank entries are passed over, so a list of nothing but blanks matches no track, unlike
        // an empty list.
        if (wanted.isEmpty())
            continue;

        // With a declared role the rest of the name has no say: "sub (lead)" answers "lead" but
        // not "bass".
        if (role.isNotEmpty() ? trackRoleMatches (wanted, role, true) : trackRoleMatches (wanted, name, false))
            return true;
    }

    return false;
}
} // namespace UI
