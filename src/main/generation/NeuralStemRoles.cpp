/*
 * Sorts free text by plain, case-insensitive matching: a track name becomes a stem role, and a
 * style value is tested for meaning "auto". Neither function keeps state that changes between
 * calls.
 */
#include "main/generation/NeuralStemRoles.h"

juce::String neuralStemRoleFromTrackName (const juce::String& name)
{
    auto text = name.trim().toLowerCase();

    // The prefixes are tried once each in this order, so "Neural AI Bass" loses both and becomes
    // "bass".
    for (const auto* prefix : { "neural ", "ai " })
        if (text.startsWith (prefix))
            text = text.substring ((int) strlen (prefix)).trim();

    if (text.endsWith (" stem"))
        text = text.dropLastCharacters (5).trim();

    // Words match anywhere in the name, so the order of the rules matters: "bassoon" contains
    // "bass" and must meet the woodwinds rule first, and "Bass Pad" becomes "pad". "solo" stands
    // last so that it counts only when no instrument is named.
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

    for (const auto& rule : rules)
        for (const auto* word : rule.words)
            if (text.contains (word))
                return rule.role;

    // An empty name, or one without a known word, ends here.
    return "lead";
}

bool isAutoStyleValue (const juce::String& text)
{
    const auto trimmed = text.trim();
    return trimmed.isEmpty() || trimmed.equalsIgnoreCase ("auto") || trimmed.equalsIgnoreCase ("auto-detect")
           || trimmed.equalsIgnoreCase ("auto_detect");
}
