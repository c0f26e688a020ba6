/*
 * Turns the loose text of a stem request into the fixed words and numbers the generator settings
 * use, and describes project tracks in words. The normalising functions come first: they map any
 * input to a known word, so the profile and role defaults built on them need no error path. The
 * default prompts are chosen by role and by whether the style sounds orchestral, and the check for
 * a default prompt regenerates those texts instead of keeping a second list. No function keeps
 * changing state between calls.
 */
#include "ui/workspace/NeuralStemConditioning.h"

#include "project/Identifiers.h"
#include "project/ProjectTree.h"

namespace IDs = Project::IDs;

juce::String normaliseConditioningMode (const juce::String& mode)
{
    // Trimming and lower-casing come first, so " Full_Mix " is accepted and returned as
    // "full_mix".
    const auto m = mode.trim().toLowerCase();

    if (m == "drums_bass_only" || m == "full_mix" || m == "prompt_only" || m == "rhythm_bed")
        return m;

    return m == "none" ? "prompt_only" : "rhythm_bed";
}

juce::String normaliseBedFollow (const juce::String& bedFollow)
{
    const auto f = bedFollow.trim().toLowerCase();
    return f == "independent" || f == "tight" ? f : juce::String ("balanced");
}

bool isMelodicStemRole (const juce::String& role)
{
    // Built once and then only read. Adding a role here changes its mix levels and also makes it
    // start in prompt-only mode.
    static const juce::StringArray melodic{ "brass", "strings", "lead", "solo", "synth_lead",
                                            "guitar", "woodwinds", "vocal_texture", "choir" };
    return melodic.contains (role.trim().toLowerCase());
}

NeuralStemBedProfile computeNeuralStemBedProfile (const juce::String& role, const juce::String& bedFollow,
                                                  const juce::String& modeText)
{
    // These starting values, no bed and guidance 10.0, are the whole answer for prompt-only; only
    // the follow word still depends on the input.
    NeuralStemBedProfile p{ normaliseBedFollow (bedFollow), 0.0, 10.0 };
    const auto mode = normaliseConditioningMode (modeText);

    if (mode == "prompt_only")
        return p;

    const bool melodic = isMelodicStemRole (role);

    // The more closely the stem follows the bed, the higher the mix level and the lower the
    // guidance. Melodic roles get less bed and more guidance than the others, except for
    // "independent", where all roles share one pair.
    if (p.bedFollow == "independent")
        p.conditioningMixLevel = 0.15, p.guidanceScale = 14.5;
    else if (p.bedFollow == "tight")
        p.conditioningMixLevel = melodic ? 0.40 : 0.55, p.guidanceScale = melodic ? 12.5 : 11.5;
    else
        p.conditioningMixLevel = melodic ? 0.25 : 0.35, p.guidanceScale = melodic ? 13.5 : 12.0;

    // The caps lower the mix level only and leave guidance as chosen above. A tight "brass" on the
    // rhythm bed goes from 0.40 to 0.22 with guidance still 12.5; a tight "pad" in the full mix
    // goes from 0.55 to 0.2. An independent stem at 0.15 is under both caps, and "drums_bass_only"
    // has none.
    if (mode == "full_mix")
        p.conditioningMixLevel = juce::jmin (p.conditioningMixLevel, 0.2);
    else if (mode == "rhythm_bed" && melodic)
        p.conditioningMixLevel = juce::jmin (p.conditioningMixLevel, 0.22);

    return p;
}

NeuralStemRoleDefaults neuralStemRoleDefaults (const juce::String& role, const juce::String& bedFollow)
{
    // The same numbers computeNeuralStemBedProfile gives for prompt-only, so both routes agree;
    // change them together.
    if (isMelodicStemRole (role))
        return { "prompt_only", normaliseBedFollow (bedFollow), 0.0, 10.0 };

    const auto p = computeNeuralStemBedProfile (role, bedFollow, "rhythm_bed");
    return { "rhythm_bed", p.bedFollow, p.conditioningMixLevel, p.guidanceScale };
}

juce::String defaultNeuralStemPrompt (const juce::String& roleText, const juce::String& style)
{
    const auto r = roleText.trim().toLowerCase();
    const auto s = style.trim().toLowerCase();
    bool orchestral = false;

    // Matches parts of words, so "symphon" covers both "symphony" and "symphonic".
    for (const char* word : { "cinematic", "classical", "orchestral", "film_score", "film score", "symphon", "soundtrack" })
        orchestral = orchestral || s.contains (word);

    // A role without an orchestral text, such as "guitar", drops out of this block and gets its
    // general text below.
    if (orchestral)
    {
        if (r == "brass")
            return "epic orchestral French horns, trumpets, and trombones playing rich legato brass fanfare and warm "
                   "symphonic horn chords";
        if (r == "strings")
            return "lush orchestral string ensemble with expressive legato violins, violas, and warm cello swells in a "
                   "concert hall";
        if (r == "woodwinds")
            return "warm orchestral woodwinds with expressive legato flutes, oboes, and clarinets in a concert hall";
        if (r == "choir" || r == "vocal_texture")
            return "ethereal symphonic choir with warm sustained legato choral harmonies in a concert hall";
        if (r == "pad")
            return "warm cinematic orchestral string and choral pad swell with lush concert hall ambience";
        if (r == "lead" || r == "solo")
            return "expressive solo orchestral horn and violin melody with lyrical legato phrasing and concert hall air";
    }

    if (r == "lead")
        return "expressive analog synth lead melody with smooth portamento and warm saturation";
    if (r == "pad")
        return "lush warm atmospheric synth pad swell with gentle stereo movement";
    if (r == "brass")
        return "dry punchy studio brass section, crisp trumpet and trombone stabs and horn riffs, close-mic acoustic "
               "brass only";
    if (r == "vocal_texture" || r == "choir")
        return "ethereal soulful vocal harmonies and airy choir texture";
    if (r == "guitar")
        return "clean expressive electric guitar chords and melodic fills with warm amp tone";
    if (r == "solo")
        return "expressive melodic solo improvisation with dynamic phrasing and room air";

    // Reached by "strings" and by every role not named above, so the prompt is never empty.
    return "expressive soulful acoustic strings swell with warm room air";
}

bool isDefaultNeuralStemPrompt (const juce::String& prompt, const juce::String& style)
{
    const auto p = prompt.trim();

    if (p.isEmpty())
        return true;

    // "cinematic" brings in the orchestral texts whatever the song's style is, so a default
    // written under such a style is still recognised later.
    juce::StringArray styles{ "", "cinematic" };

    if (style.isNotEmpty())
        styles.add (style);

    // Only an exact match with a generated text counts, so one changed letter makes the prompt the
    // user's own. A new role with its own text must be added to this list, or its default would be
    // taken for user text.
    for (const char* role : { "lead", "strings", "pad", "brass", "vocal_texture", "choir", "woodwinds", "guitar", "solo" })
        for (const auto& s : styles)
            if (p == defaultNeuralStemPrompt (role, s))
                return true;

    return false;
}

juce::String trackDisplayName (const juce::ValueTree& track, int position)
{
    const auto name = track[IDs::name].toString().trim();

    if (name.isNotEmpty())
        return name;

    // The stored index wins over the position: index 4 gives "Track 5" even for the first track in
    // a list.
    const int number = (track.hasProperty (IDs::index) ? (int) track[IDs::index] : position) + 1;
    return (Project::isAudioTrack (track) ? "Audio " : "Track ") + juce::String (number);
}

juce::String trackInstrumentDescriptor (const juce::ValueTree& track)
{
    if (Project::isAudioTrack (track))
        return {};

    if (const auto id = track[IDs::instrumentId].toString().trim(); id.isNotEmpty())
        return id;

    const int channel = Project::trackMidiChannel (track, track.getProperty (IDs::index, -1));

    // Channels count from 0 here, so 9 is MIDI channel 10. Tested before the program, so a drum
    // track that also stores a program is still reported as drums.
    if (channel == 9)
        return "midi:drums";

    // A stored program outside the MIDI range is pulled in, so 200 becomes "gm_program:127".
    if (track.hasProperty (IDs::midiProgram))
        return "gm_program:" + juce::String (juce::jlimit (0, 127, (int) track[IDs::midiProgram]));

    return {};
}

juce::String summariseTrackNames (const juce::StringArray& names)
{
    juce::StringArray firstFour;

    for (int i = 0; i < juce::jmin (4, names.size()); ++i)
        firstFour.add (names[i]);

    auto text = firstFour.joinIntoString (" + ");

    // Six names give the first four and then "+ 2 more"; exactly four get no suffix.
    if (names.size() > 4)
        text << " + " << (names.size() - 4) << " more";

    return text;
}
