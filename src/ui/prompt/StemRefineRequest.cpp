/*
 * Turns a StemRefineContext into the plain text message for the agent, and reduces loosely written
 * conditioning modes to four fixed names. The message builder passes the context's mode through
 * the normaliser first, then fills gaps in some other fields with defaults and writes the lines in
 * a fixed order. Nothing is kept between calls, so the same context gives the same text. The
 * closing lines ask for the STEM_PROMPT and STEM_MODE directives that a reply is parsed for.
 */
#include "ui/prompt/StemRefineRequest.h"

namespace
{
// Strips the first matching pair and trims what was inside; on false the text is as it was. The
// two-character marks stand before "*", so "**full**" loses its bold marks in one call.
bool unwrapOnce (juce::String& t)
{
    const std::pair<const char*, const char*> pairs[] = { { "**", "**" }, { "__", "__" }, { "`", "`" }, { "\"", "\"" },
                                                          { "'", "'" },   { "*", "*" },   { "<", ">" } };

    for (const auto& [open, close] : pairs)
    {
        const int need = (int) std::strlen (open) + (int) std::strlen (close);

        // The length test keeps one character from serving as both ends: a lone quote has length
        // 1, below the 2 needed.
        if (t.length() >= need && t.startsWith (open) && t.endsWith (close))
        {
            t = t.substring ((int) std::strlen (open), t.length() - (int) std::strlen (close)).trim();
            return true;
        }
    }

    return false;
}
} // namespace

juce::String normalizeStemConditioningMode (const juce::String& text)
{
    auto t = text.trim();

    // Wrapping and punctuation can hide each other, so both are peeled in rounds: "`rhythm`."
    // loses its full stop in the first and its backticks in the second. A round that changes
    // nothing ends the loop.
    for (int round = 0; round < 4; ++round)
    {
        const auto before = t;
        unwrapOnce (t);
        t = t.trim();

        while (t.endsWithChar ('.') || t.endsWithChar (',') || t.endsWithChar (';'))
            t = t.dropLastCharacters (1).trim();

        if (t == before)
            break;
    }

    t = t.toLowerCase().replaceCharacters ("- +", "___");

    // "drums + bass" is "drums___bass" by now. One pass may leave a pair behind, so the loop runs
    // on until "drums_bass" matches below.
    while (t.contains ("__"))
        t = t.replace ("__", "_");

    if (t == "prompt_only" || t == "prompt")
        return "prompt_only";
    if (t == "drums_bass_only" || t == "drums_bass" || t == "drums_and_bass")
        return "drums_bass_only";
    if (t == "rhythm_bed" || t == "rhythm")
        return "rhythm_bed";
    if (t == "full_mix" || t == "full")
        return "full_mix";

    return {};
}

juce::String buildStemRefineRequestText (const StemRefineContext& c)
{
    auto mode = normalizeStemConditioningMode (c.conditioningMode);

    if (mode.isEmpty())
        mode = "prompt_only";

    // Bars count from 1 and the last one is included: start 5 with 8 bars reads "Bars 5-12 (8
    // bars)".
    const int first = juce::jmax (1, c.startBar);
    const int count = c.barCount < 1 ? 16 : c.barCount;
    const auto role = c.role.trim();
    auto stem = c.stemName.trim();

    if (stem.isEmpty())
        stem = role.isNotEmpty() ? "Neural " + role : juce::String ("Neural Stem");

    auto direction = c.direction.trim();

    if (direction.isEmpty())
        direction = "Brainstorm a musical stem fitting this arrangement";

    juce::String t;
    const auto line = [&t] (const juce::String& s) { t << s << "\n"; };
    const auto optional = [&line] (const char* label, const juce::String& value)
    {
        if (value.isNotEmpty())
            line (juce::String (label) + value);
    };

    line ("[STEM REFINE REQUEST]");
    optional ("Genre: ", c.genre.trim());

    if (c.bpm > 0)
        line ("Tempo: " + juce::String (c.bpm) + " BPM");

    optional ("Key/Mode: ", (c.key.trim() + " " + c.scale.trim()).trim());
    optional ("Song Prompt: ", c.songPrompt.trim());
    optional ("Section Map: ", c.sectionMap.trim());
    optional ("Active Tracks: ", c.activeTracks.trim());
    line ("Target Stem: " + stem + (role.isNotEmpty() ? " (Role: " + role + ")" : juce::String()));
    line ("Bar Range: Bars " + juce::String (first) + "-" + juce::String (first + count - 1) + " (" + juce::String (count)
          + " bars)");
    line ("Current Conditioning Mode: " + mode);

    // The context's defaults of -120 fall below the limit and print no line; one value above it
    // prints both.
    if (c.loudnessLufs > -119.0f || c.peakDbfs > -119.0f)
        line ("Stem Loudness: " + juce::String (c.loudnessLufs, 1) + " LUFS, Peak " + juce::String (c.peakDbfs, 1)
              + " dBFS");

    line ("Producer Direction: " + direction + "\n");
    line ("ACE-Step Acoustic Tag Discipline (STRICT):");
    line ("- For brass, leads, guitars, and melodic solos, AVOID pad-triggering words: \"swells\", \"breathing\", "
          "\"warm pad\", \"atmospheric\", \"ambient wash\", \"heavy reverb\".");
    line ("- Use dry, concrete, rhythmic studio instrument phrasing with clear articulations and rests (e.g., \"solo "
          "jazz trumpet and trombone, crisp brass stabs, syncopated horn riff, dry close-mic studio recording\").");
    line ("- Default STEM_MODE: prompt_only for melodic solo roles (brass, lead, solo, strings, woodwinds, guitar, "
          "synth_lead) unless the user explicitly requests drums+bass pocket lock (drums_bass_only).\n");
    line ("Reason briefly through the song structure, genre, tempo, key, and stem role, explain why your proposed stem "
          "fits musically without clashing with the active tracks, and end your response with these exact two lines:");
    line ("STEM_PROMPT: <single clean ACE-Step stem prompt describing ONLY the target instrument, dry studio phrasing, "
          "register, articulations, rests, and musical fit>");
    // Appended without line(), so the message ends with no newline.
    t << "STEM_MODE: <prompt_only or drums_bass_only>";
    return t;
}
