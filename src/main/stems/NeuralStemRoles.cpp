/*
 * Derives a new stem's settings from an existing track or clip: its role from the track name, its
 * bar span from seconds and tempo, and its style and conditioning from genre texts. The style
 * chosen here is the kind of text chooseStemConditioning takes. Matching is by lower-case
 * substring throughout, so the order of rules and the choice of word fragments matter. The
 * functions are independent and keep no changing state.
 */
#include "main/stems/NeuralStemRoles.h"

juce::String neuralStemRoleFromTrackName (const juce::String& name)
{
    auto text = name.trim().toLowerCase();

    for (const auto* prefix : { "neural ", "ai " })
        if (text.startsWith (prefix))
            text = text.substring ((int) strlen (prefix)).trim();

    if (text.endsWith (" stem"))
        text = text.dropLastCharacters (5).trim();

    struct Rule
    {
        std::initializer_list<const char*> words;
        const char* role;
    };

    // The first rule that matches wins, so "solo violin" is strings.
    static const Rule rules[] = { { { "vocal", "choir", "voice", "vox" }, "vocal_texture" },
                                  { { "brass", "horn", "trumpet", "trombone" }, "brass" },
                                  { { "string", "violin", "viola", "cello" }, "strings" },
                                  { { "woodwind", "flute", "oboe", "clarinet", "bassoon" }, "woodwinds" },
                                  { { "guitar" }, "guitar" },
                                  { { "pad", "atmos", "ambient" }, "pad" },
                                  { { "piano", "keys", "rhodes", "organ" }, "keys" },
                                  { { "bass", "808", "sub" }, "bass" },
                                  { { "drum", "perc", "kit" }, "drums" },
                                  { { "solo" }, "solo" } };

    // Order settles overlaps: "Bassoon" contains "bass" but meets the woodwinds rule first, and
    // "Choir Pad" becomes vocal_texture. A new rule has to be placed with that in mind.
    for (const auto& rule : rules)
        for (const auto* word : rule.words)
            if (text.contains (word))
                return rule.role;

    return "lead";
}

// Accepts the same spellings as isAutoGenre; a new spelling belongs in both.
bool isAutoStyleValue (const juce::String& text)
{
    const auto trimmed = text.trim();
    return trimmed.isEmpty() || trimmed.equalsIgnoreCase ("auto") || trimmed.equalsIgnoreCase ("auto-detect")
           || trimmed.equalsIgnoreCase ("auto_detect");
}

// Assumes four beats to a bar. At 120 BPM a bar lasts 2 seconds, so a clip at 8 s lasting 16 s
// starts at bar 5 and spans 8 bars.
StemClipSpan stemSpanForClip (double startSeconds, double durationSeconds, double tempo)
{
    const double barSeconds = 4.0 * 60.0 / juce::jmax (20.0, tempo);
    StemClipSpan span;
    // The small addend keeps a start that rounding left just short of a bar line from falling into
    // the bar before. Bars count from 1.
    span.startBar = juce::jmax (1, (int) std::floor (juce::jmax (0.0, startSeconds) / barSeconds + 0.0001) + 1);

    // Clips of 0.05 s or less leave the span's default bar count; longer ones round to the nearest
    // bar, but to at least 1.
    if (durationSeconds > 0.05)
        span.bars = juce::jlimit (1, 32, (int) std::lround (durationSeconds / barSeconds));

    return span;
}

juce::String chooseStemStyle (const juce::String& resultGenre, const juce::String& chosenGenre,
                              const juce::String& settingsGenre, const juce::String& promptAndTrackName)
{
    auto style = ! isAutoStyleValue (resultGenre)  ? resultGenre.trim()
                 : ! isAutoStyleValue (chosenGenre) ? chosenGenre.trim()
                                                    : settingsGenre.trim();

    // Reached with an automatic value only if all three sources were automatic; without a matching
    // word that value is returned as it is.
    if (isAutoStyleValue (style))
    {
        const auto text = promptAndTrackName.toLowerCase();

        for (const auto* word : { "symphon", "orchestr", "cinematic", "french horn", "timpani", "cello", "violin",
                                  "strings", "brass" })
            if (text.contains (word))
                return "cinematic";
    }

    return style;
}

juce::String chooseStemConditioning (const juce::String& style, bool songHasDrums)
{
    const auto lower = style.toLowerCase();

    // Orchestral styles skip the drum and bass bed even when the song has drums.
    for (const auto* word : { "orchestr", "symphon", "cinematic", "classical", "film" })
        if (lower.contains (word))
            return "prompt_only";

    return songHasDrums ? "drums_bass_only" : "prompt_only";
}
