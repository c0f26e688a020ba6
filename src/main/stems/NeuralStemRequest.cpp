/*
 * Turns a stem request from the UI into the "stems/generate" body and words the status lines
 * around the job. Keys, genres and role names arrive as free text and are normalised first;
 * numbers are clamped or replaced by defaults before they reach the JSON. Whether a bed file is
 * really used is decided once in buildStemGenerateRequest, and the mix, the default guidance and
 * the bed path follow from that. The functions keep no state between calls, though an unset seed
 * is drawn at random.
 */
#include "main/stems/NeuralStemRequest.h"

#include "backend/JsonFields.h"

#include <cmath>

namespace
{
// Longest stem a request may ask for: 40 bars are sent as 32, and 0 as 1.
constexpr int maxStemBars = 32;

// Expects lower-case text. Unknown suffixes such as "dorian" pass through as the mode, cut to 32
// characters.
juce::String normaliseSuffixMode (const juce::String& suffix, const juce::String& defaultMode)
{
    if (suffix.isEmpty())
        return defaultMode;

    if (suffix == "m" || suffix == "min" || suffix == "minor")
        return "minor";

    if (suffix == "maj" || suffix == "major")
        return "major";

    return suffix.substring (0, 32);
}

bool isNoteLetter (juce::juce_wchar c)
{
    return (c >= 'A' && c <= 'G') || (c >= 'a' && c <= 'g');
}

// Guards values bound for JSON, where NaN and infinity have no number form. Callers also pass -1
// as the fallback, so a non-finite setting is treated like an unset one.
double finiteOr (double value, double fallback)
{
    return std::isfinite (value) ? value : fallback;
}
} // namespace

juce::String normaliseTonic (const juce::String& text)
{
    if (text.isEmpty())
        return "C";

    // Only the first character is raised, so the flat sign survives: "bb" becomes "Bb".
    return (text.substring (0, 1).toUpperCase() + text.substring (1)).substring (0, 16);
}

StemKey parseKeyText (const juce::String& keyText, const juce::String& defaultModeText)
{
    auto defaultMode = defaultModeText.trim().toLowerCase();

    if (defaultMode.isEmpty())
        defaultMode = "minor";

    juce::StringArray tokens;
    tokens.addTokens (keyText.trim(), " \t\r\n", {});
    tokens.removeEmptyStrings();

    if (tokens.isEmpty())
        return { "C", defaultMode };

    // A single token holds tonic and mode together: "f#m" splits into "F#" and "m", giving F#
    // minor, while "Bb" has no suffix left and takes the default mode.
    if (tokens.size() == 1)
    {
        const auto& token = tokens[0];

        // Text that starts with no note letter is kept whole as the tonic instead of being cut
        // after one character.
        if (! isNoteLetter (token[0]))
            return { normaliseTonic (token), defaultMode };

        // The second character is tested before the suffix is read, so "Abm" gives "Ab" and minor,
        // not "A" with the suffix "bm".
        const bool accidental = token.length() >= 2 && (token[1] == '#' || token[1] == 'b');
        const int tonicLength = accidental ? 2 : 1;
        const auto suffix = token.substring (tonicLength).trim().toLowerCase();
        return { normaliseTonic (token.substring (0, tonicLength)), normaliseSuffixMode (suffix, defaultMode) };
    }

    // With several tokens the first is the tonic as written and the rest form the mode, so "A
    // Harmonic  Minor" gives "A" and "harmonic minor".
    juce::StringArray rest;

    for (int i = 1; i < tokens.size(); ++i)
        rest.add (tokens[i].toLowerCase());

    auto mode = rest.joinIntoString (" ").trim();

    if (mode == "min" || mode == "m")
        mode = "minor";
    else if (mode == "maj")
        mode = "major";
    else if (mode.isEmpty())
        mode = defaultMode;

    return { normaliseTonic (tokens[0]), mode.substring (0, 32) };
}

bool isAutoGenre (const juce::String& genre)
{
    const auto g = genre.trim();
    return g.isEmpty() || g.equalsIgnoreCase ("auto") || g.equalsIgnoreCase ("auto-detect")
           || g.equalsIgnoreCase ("auto_detect");
}

juce::String formatRoleName (const juce::String& role)
{
    const auto words = role.trim().replaceCharacter ('_', ' ');
    juce::String name;
    bool startOfWord = true;

    for (auto c : words)
    {
        if (c == ' ')
        {
            name << ' ';
            startOfWord = true;
            continue;
        }

        name << (startOfWord ? juce::CharacterFunctions::toUpperCase (c) : juce::CharacterFunctions::toLowerCase (c));
        startOfWord = false;
    }

    // Trims again because outer underscores have become spaces since the first trim: "pad_" ends
    // as "Pad".
    name = name.trim();
    return name.isEmpty() ? "Lead" : name;
}

juce::String resolveStemGenre (const juce::String& resultGenre, const juce::String& requestGenre,
                               const juce::String& requestPrompt, const juce::String& stemPrompt)
{
    if (! isAutoGenre (resultGenre))
        return resultGenre;

    if (! isAutoGenre (requestGenre))
        return requestGenre;

    // Word stems rather than whole words, so "symphon" finds both "symphony" and "symphonic". The
    // prompts are consulted only when both genres are automatic.
    const auto text = (requestPrompt + " " + stemPrompt).toLowerCase();

    for (auto* word : { "symphon", "orchestr", "cinematic", "french horn", "timpani", "cello" })
        if (text.contains (word))
            return "cinematic";

    // Here both values are automatic, so the result is a word like "auto" or an empty string.
    return resultGenre.isNotEmpty() ? resultGenre : requestGenre;
}

juce::String buildStemGenerateRequest (const VisualizationPanel::NeuralStemUiRequest& request,
                                       const juce::String& jobId, const juce::String& genre, double tempo,
                                       const juce::String& keyText, const juce::File& bedFile,
                                       const juce::File& stemsFolder, bool prewindowed)
{
    auto role = request.role.trim();

    if (role.isEmpty())
        role = "lead";

    auto prompt = request.prompt.trim();

    if (prompt.isEmpty())
        prompt = "expressive " + role + " stem";

    const auto mode = normaliseConditioningMode (request.conditioningMode);
    const auto key = parseKeyText (keyText, "minor");
    // A bed that was asked for but does not exist as a file drops the request to prompt only
    // instead of failing it.
    const bool conditioned = mode != "prompt_only" && bedFile != juce::File() && bedFile.existsAsFile();
    const auto defaults = computeNeuralStemBedProfile (role, request.bedFollow, mode);

    double mix = 0.0;

    if (conditioned)
    {
        // Negative or non-finite means not set and takes the profile's level; 0 is a real choice
        // and is kept.
        const double given = finiteOr (request.conditioningMixLevel, -1.0);
        mix = given >= 0.0 ? juce::jlimit (0.0, 1.0, given) : defaults.conditioningMixLevel;

        // The caps apply to given and default levels alike: 0.6 on a full mix becomes 0.2, and on
        // a rhythm bed under a melodic role 0.22.
        if (mode == "full_mix")
            mix = juce::jmin (mix, 0.2);
        else if (mode == "rhythm_bed" && isMelodicStemRole (role))
            mix = juce::jmin (mix, 0.22);
    }

    // Same convention as the mix level: negative means unset. The default is the profile's value
    // with a bed and 10 without one; a given 45 is cut to 30.
    const double givenGuidance = finiteOr (request.guidanceScale, -1.0);
    const double guidance = givenGuidance >= 0.0 ? juce::jlimit (0.0, 30.0, givenGuidance)
                                                 : (conditioned ? defaults.guidanceScale : 10.0);

    // nextInt excludes its limit, so a drawn seed lies between 1 and 2147483646 and the sum cannot
    // overflow an int. Seeds below 1 ask for a random one.
    const int seed = request.seed >= 1 ? request.seed : 1 + juce::Random::getSystemRandom().nextInt (2147483646);

    auto params = jsonfields::newObject();
    auto* o = params.getDynamicObject();
    o->setProperty ("role", role);
    o->setProperty ("prompt", prompt);
    o->setProperty ("genre", genre);
    o->setProperty ("bpm", finiteOr (tempo, 120.0));
    o->setProperty ("key", key.tonic);
    o->setProperty ("mode", key.mode);
    o->setProperty ("start_bar", juce::jmax (1, request.startBar));
    o->setProperty ("duration_bars", juce::jlimit (1, maxStemBars, request.bars));
    o->setProperty ("conditioning_mode", mode);
    o->setProperty ("conditioning_mix_level", mix);
    o->setProperty ("guidance_scale", guidance);
    o->setProperty ("seed", seed);

    if (stemsFolder != juce::File())
        o->setProperty ("output_dir", stemsFolder.getFullPathName());

    // The path and the prewindowed flag travel together, so the flag is never sent without a bed.
    if (conditioned)
    {
        o->setProperty ("conditioning_audio_path", bedFile.getFullPathName());

        if (prewindowed)
            o->setProperty ("conditioning_prewindowed", true);
    }

    return juce::JSON::toString (buildJsonRpcRequest ("stems/generate", params, jobId), true, 15);
}

juce::String describeStemFailure (const JsonRpcResponse& response)
{
    juce::String status, message;

    if (response.result.getDynamicObject() != nullptr)
    {
        status = jsonfields::text (response.result, "status");
        message = jsonfields::text (response.result, "error_message").trim();
    }

    // An unavailable service with a specific reason shows that reason. An empty one, or one that
    // only says disabled or not configured, is replaced by the hint where to set it up.
    if (status.equalsIgnoreCase ("unavailable"))
    {
        if (message.isNotEmpty() && ! message.containsIgnoreCase ("disabled")
            && ! message.containsIgnoreCase ("not configured"))
            return message;

        return "Neural Stems not configured - open Settings -> Neural Stems";
    }

    if (message.isNotEmpty())
        return message;

    // The transport's error comes after the service's own message, which says more about the job.
    if (response.errorMessage.isNotEmpty())
        return response.errorMessage;

    return "Neural Stem generation failed";
}

juce::String formatStemAddedMessage (const juce::String& roleName, int bar, const juce::StringArray& mutedNames,
                                     bool switchedToLiveMix)
{
    auto text = "Added Neural " + roleName + " stem at Bar " + juce::String (bar);

    if (mutedNames.isEmpty())
        return text;

    // The Live Mix note appears only along with muted tracks, as in "Added Neural Lead stem at Bar
    // 5 (muted Bass, Keys)" with the note before the closing bracket.
    return text + " (muted " + mutedNames.joinIntoString (", ")
           + (switchedToLiveMix ? "; switched to Live Mix - click Master WAV to A/B)" : ")");
}

juce::String stemBedStatusText (const juce::String& mode, int startBar, int bars)
{
    const auto kind = mode == "drums_bass_only" ? " Drums+Bass bed..."
                      : mode == "rhythm_bed"    ? " rhythm bed..."
                                                : " full-mix bed...";
    // The end bar is inclusive: 4 bars from bar 5 read "Bar 5-8".
    return "Rendering Bar " + juce::String (startBar) + "-" + juce::String (startBar + bars - 1) + kind;
}

juce::String stemBedFallbackText (const juce::String& mode, const juce::String& role)
{
    return juce::String (mode == "drums_bass_only" ? "No Drums/Bass tracks for strict bed - generating "
                                                   : "Rhythm bed render failed - generating ")
           + formatRoleName (role) + " from prompt only";
}

// The mode is read only when conditioned is true; any mode other than the two named is worded as
// full mix.
juce::String stemLaunchStatusText (bool refining, const juce::String& role, const juce::String& mode,
                                   bool conditioned)
{
    auto text = juce::String (refining ? "Refining Neural " : "Generating Neural ") + formatRoleName (role) + " stem";

    if (! conditioned)
        return text + "...";

    if (mode == "drums_bass_only")
        return text + " (conditioned on Drums+Bass bed)...";

    if (mode == "rhythm_bed")
        return text + " (conditioned on rhythm bed)...";

    return text + " (conditioned on full mix)...";
}
