/*
 * Checks the pure text and number rules behind a neural stem request: how keys, modes, roles and
 * genres are normalised, which defaults and limits go into the JSON-RPC body, and which texts the
 * user sees. Most tests are tables of input and expected output. Tests of the request body build
 * it with buildStemGenerateRequest and read it back through paramsOf, so they check what is really
 * sent. No server is needed.
 */
#include "main/stems/NeuralStemRequest.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using Request = VisualizationPanel::NeuralStemUiRequest;

// Parses the body again and returns its params. The method check is an EXPECT because ASSERT
// cannot be used in a function that returns a value, so a wrong method is reported and the
// caller's checks still run.
juce::var paramsOf (const juce::String& body)
{
    const auto call = juce::JSON::parse (body);
    EXPECT_EQ (call["method"].toString(), "stems/generate");
    return call["params"];
}

// Role and prompt are emptied so that the builder has to supply its own defaults. The seed is
// fixed and positive, which lets a test check that it passes through unchanged.
Request promptOnly()
{
    Request request;
    request.role = {};
    request.prompt = {};
    request.conditioningMode = "none";
    request.seed = 5;
    return request;
}
} // namespace

TEST (NeuralStemRequest, KeyTexts)
{
    struct Case
    {
        const char* text;
        const char* defaultMode;
        const char* tonic;
        const char* mode;
    };
    // The first word gives the tonic, with its letter put in upper case, and the rest gives the
    // mode. A trailing "m" means minor, so "f#m" becomes F# minor. Without a mode the default
    // applies, and without any text the tonic is C. "Hm" is no known note, so it stays whole and
    // takes the default mode. Runs of spaces and tabs count as one space.
    const Case cases[] = {
        { "", "", "C", "minor" },
        { "  ", "Major", "C", "major" },
        { "f#m", "minor", "F#", "minor" },
        { "A Major", "minor", "A", "major" },
        { "Eb", "minor", "Eb", "minor" },
        { "Bbm", "major", "Bb", "minor" },
        { "C#", "major", "C#", "major" },
        { "D Dorian", "minor", "D", "dorian" },
        { "g min", "major", "G", "minor" },
        { "Amaj", "minor", "A", "major" },
        { "Hm", "minor", "Hm", "minor" },
        { "e\tlydian  dominant", "minor", "E", "lydian dominant" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto key = parseKeyText (c.text, c.defaultMode);
        EXPECT_EQ (key.tonic, c.tonic);
        EXPECT_EQ (key.mode, c.mode);
    }
}

TEST (NeuralStemRequest, NamesAndModes)
{
    // Input is trimmed and put in lower case first. "none" is another name for prompt_only, while
    // empty or unknown text falls back to rhythm_bed, not to prompt_only.
    const std::pair<const char*, const char*> modes[] = {
        { "none", "prompt_only" }, { " Full_Mix ", "full_mix" }, { "drums_bass_only", "drums_bass_only" },
        { "", "rhythm_bed" },      { "anything", "rhythm_bed" },
    };

    for (const auto& [given, expected] : modes)
        EXPECT_EQ (normaliseConditioningMode (given), expected) << given;

    const std::pair<const char*, const char*> roles[] = {
        { "vocal_texture", "Vocal Texture" }, { "", "Lead" }, { "  STRINGS ", "Strings" }, { "synth_lead", "Synth Lead" },
    };

    for (const auto& [given, expected] : roles)
        EXPECT_EQ (formatRoleName (given), expected) << given;

    // Empty text counts as automatic too, and case, outer spaces and the choice of hyphen or
    // underscore make no difference.
    for (auto* automatic : { "", " auto ", "Auto-Detect", "AUTO_DETECT" })
        EXPECT_TRUE (isAutoGenre (automatic)) << automatic;

    EXPECT_FALSE (isAutoGenre ("lofi"));
}

TEST (NeuralStemRequest, GenreFollowsTheLastResultThenTheRequestThenTheWords)
{
    // The arguments are tried from left to right. Both "auto" and empty text mean that no genre is
    // set, so the search moves on. The words in the last two texts come into play only when
    // neither genre is set: "orchestral" or "timpani" leads to cinematic, while "chill beat"
    // matches nothing and leaves "auto".
    EXPECT_EQ (resolveStemGenre ("trap", "lofi", "", ""), "trap");
    EXPECT_EQ (resolveStemGenre ("auto", "lofi", "", ""), "lofi");
    EXPECT_EQ (resolveStemGenre ("auto", "auto", "an orchestral swell", ""), "cinematic");
    EXPECT_EQ (resolveStemGenre ("", "auto", "", "timpani rolls"), "cinematic");
    EXPECT_EQ (resolveStemGenre ("auto", "", "chill beat", ""), "auto");
}

TEST (NeuralStemRequest, PromptOnlyRequestFillsTheDefaults)
{
    auto request = promptOnly();
    request.startBar = 0;
    request.bars = 40;
    // No bed and no output folder are given, so their properties must be missing from the params,
    // not present with empty values. Start bar 0 is raised to 1 and 40 bars are cut to 32.
    const auto params = paramsOf (buildStemGenerateRequest (request, "stem_1", "lofi", 90.0, "A minor", {}, {}, false));

    EXPECT_EQ (params["role"].toString(), "lead");
    EXPECT_EQ (params["prompt"].toString(), "expressive lead stem");
    EXPECT_EQ (params["conditioning_mode"].toString(), "prompt_only");
    EXPECT_DOUBLE_EQ ((double) params["conditioning_mix_level"], 0.0);
    EXPECT_DOUBLE_EQ ((double) params["guidance_scale"], 10.0);
    EXPECT_EQ ((int) params["duration_bars"], 32);
    EXPECT_EQ ((int) params["start_bar"], 1);
    EXPECT_EQ ((int) params["seed"], 5);
    EXPECT_EQ (params["key"].toString(), "A");
    EXPECT_EQ (params["mode"].toString(), "minor");
    EXPECT_FALSE (params.hasProperty ("conditioning_audio_path"));
    EXPECT_FALSE (params.hasProperty ("conditioning_prewindowed"));
    EXPECT_FALSE (params.hasProperty ("output_dir"));

    // The lower limits: -3 bars become 1, and seed 0 is replaced by a value of at least 1. The
    // test does not fix that value.
    request.bars = -3;
    request.seed = 0;
    const auto shortOne = paramsOf (buildStemGenerateRequest (request, "stem_2", "lofi", 90.0, "", {}, {}, false));
    EXPECT_EQ ((int) shortOne["duration_bars"], 1);
    EXPECT_GE ((int) shortOne["seed"], 1);
}

TEST (NeuralStemRequest, MixLevelWithABedIsClampedAndCappedByMode)
{
    testsupport::TempFolder temp;
    const auto bed = temp.getChildFile ("bed.wav");
    // Four characters are no playable audio, but the builder accepts the bed because the file
    // exists.
    ASSERT_TRUE (bed.replaceWithText ("RIFF"));

    struct Case
    {
        const char* mode;
        const char* role;
        double given;
        double expected;
    };
    // A level from 0 to 1 is kept unless the mode caps it: full_mix turns 0.5 into 0.2, and
    // rhythm_bed holds strings to 0.22 but leaves bass at 0.5. A level above 1 becomes 1. A
    // negative level does not become 0 but asks for the role's default, here 0.25 for lead and
    // 0.35 for bass.
    const Case cases[] = {
        { "full_mix", "lead", 0.5, 0.2 },           { "rhythm_bed", "strings", 0.5, 0.22 },
        { "rhythm_bed", "bass", 0.5, 0.5 },         { "drums_bass_only", "lead", 0.5, 0.5 },
        { "drums_bass_only", "lead", 1.5, 1.0 },    { "drums_bass_only", "lead", -1.0, 0.25 },
        { "drums_bass_only", "bass", -1.0, 0.35 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.mode) + " " + c.role + " " + juce::String (c.given));
        Request request;
        request.role = c.role;
        request.conditioningMode = c.mode;
        request.conditioningMixLevel = c.given;
        request.seed = 3;
        const auto params = paramsOf (buildStemGenerateRequest (request, "stem_3", "lofi", 120.0, "C", bed,
                                                                temp.getFolder(), true));
        EXPECT_NEAR ((double) params["conditioning_mix_level"], c.expected, 1.0e-9);
        EXPECT_EQ (params["conditioning_audio_path"].toString(), bed.getFullPathName());
        EXPECT_TRUE ((bool) params["conditioning_prewindowed"]);
        EXPECT_EQ (params["output_dir"].toString(), temp.getFolder().getFullPathName());
    }

    // A bed that is not there conditions nothing, whatever the mode says.
    Request request;
    request.conditioningMode = "full_mix";
    request.conditioningMixLevel = 0.5;
    // The missing file gives the same level and guidance as prompt_only, so the given 0.5 is
    // dropped.
    const auto params = paramsOf (buildStemGenerateRequest (request, "stem_4", "lofi", 120.0, "C",
                                                            temp.getChildFile ("gone.wav"), {}, true));
    EXPECT_DOUBLE_EQ ((double) params["conditioning_mix_level"], 0.0);
    EXPECT_DOUBLE_EQ ((double) params["guidance_scale"], 10.0);
    EXPECT_FALSE (params.hasProperty ("conditioning_audio_path"));
}

TEST (NeuralStemRequest, ConditioningDefaults)
{
    struct Case
    {
        const char* role;
        const char* follow;
        const char* mode;
        const char* expectedFollow;
        double mix, guidance;
    };
    // A tighter follow raises the mix and lowers the guidance: lead goes from 0.15 and 14.5 when
    // independent to 0.40 and 12.5 when tight. An unknown follow counts as balanced. The caps of
    // the mix level test hold here too, with 0.22 for strings on a rhythm bed and 0.2 for a full
    // mix.
    const Case cases[] = {
        { "lead", "balanced", "prompt_only", "balanced", 0.0, 10.0 },
        { "lead", "Independent", "drums_bass_only", "independent", 0.15, 14.5 },
        { "lead", "tight", "drums_bass_only", "tight", 0.40, 12.5 },
        { "bass", "tight", "drums_bass_only", "tight", 0.55, 11.5 },
        { "pad", "whatever", "drums_bass_only", "balanced", 0.35, 12.0 },
        { "strings", "tight", "rhythm_bed", "tight", 0.22, 12.5 },
        { "pad", "tight", "full_mix", "tight", 0.2, 11.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.role) + " " + c.follow + " " + c.mode);
        const auto d = computeNeuralStemBedProfile (c.role, c.follow, c.mode);
        EXPECT_EQ (d.bedFollow, c.expectedFollow);
        EXPECT_NEAR (d.conditioningMixLevel, c.mix, 1.0e-9);
        EXPECT_NEAR (d.guidanceScale, c.guidance, 1.0e-9);
    }
}

TEST (NeuralStemRequest, FailureTexts)
{
    // A null result stands for a call that failed on the way. Otherwise r.ok is true even when the
    // JSON itself says "ok": false, because the two report different things.
    const auto reply = [] (const char* resultJson, const char* error)
    {
        JsonRpcResponse r;
        r.ok = resultJson != nullptr;
        r.result = resultJson != nullptr ? juce::JSON::parse (resultJson) : juce::var();
        r.errorMessage = error;
        return r;
    };

    // An "unavailable" status leads to the settings hint when its message says disabled or not
    // configured, or when there is no message. Any other message, such as "GPU busy", is shown as
    // it came, trimmed. The transport's error text is used when there is no result, and the
    // general text comes last.
    const std::pair<JsonRpcResponse, const char*> cases[] = {
        { reply (R"({"ok": false, "status": "unavailable", "error_message": "Neural Stems disabled"})", ""),
          "Neural Stems not configured - open Settings -> Neural Stems" },
        { reply (R"({"status": "Unavailable", "error_message": "not configured yet"})", ""),
          "Neural Stems not configured - open Settings -> Neural Stems" },
        { reply (R"({"status": "unavailable"})", ""), "Neural Stems not configured - open Settings -> Neural Stems" },
        { reply (R"({"status": "unavailable", "error_message": "GPU busy"})", ""), "GPU busy" },
        { reply (R"({"ok": false, "status": "error", "error_message": " disk full "})", ""), "disk full" },
        { reply (nullptr, "Unable to connect to JSON-RPC bridge"), "Unable to connect to JSON-RPC bridge" },
        { reply (R"({"ok": false})", ""), "Neural Stem generation failed" },
        { reply (nullptr, ""), "Neural Stem generation failed" },
    };

    for (const auto& [response, expected] : cases)
        EXPECT_EQ (describeStemFailure (response), expected);
}

TEST (NeuralStemRequest, StatusTexts)
{
    EXPECT_EQ (formatStemAddedMessage ("Lead", 1, {}, false), "Added Neural Lead stem at Bar 1");
    EXPECT_EQ (formatStemAddedMessage ("Strings", 5, { "Pad", "Strings" }, false),
               "Added Neural Strings stem at Bar 5 (muted Pad, Strings)");
    EXPECT_EQ (formatStemAddedMessage ("Lead", 2, { "Lead" }, true),
               "Added Neural Lead stem at Bar 2 (muted Lead; switched to Live Mix - click Master WAV to A/B)");

    // The last bar is inclusive, start + bars - 1: four bars from bar 2 end at bar 5, and a single
    // bar gives "3-3".
    EXPECT_EQ (stemBedStatusText ("drums_bass_only", 1, 8), "Rendering Bar 1-8 Drums+Bass bed...");
    EXPECT_EQ (stemBedStatusText ("rhythm_bed", 3, 1), "Rendering Bar 3-3 rhythm bed...");
    EXPECT_EQ (stemBedStatusText ("full_mix", 2, 4), "Rendering Bar 2-5 full-mix bed...");
    EXPECT_EQ (stemBedFallbackText ("drums_bass_only", "vocal_texture"),
               "No Drums/Bass tracks for strict bed - generating Vocal Texture from prompt only");
    EXPECT_EQ (stemBedFallbackText ("rhythm_bed", ""), "Rhythm bed render failed - generating Lead from prompt only");
    EXPECT_EQ (stemLaunchStatusText (false, "", "prompt_only", false), "Generating Neural Lead stem...");
    EXPECT_EQ (stemLaunchStatusText (true, "brass", "rhythm_bed", true),
               "Refining Neural Brass stem (conditioned on rhythm bed)...");
    EXPECT_EQ (stemLaunchStatusText (false, "pad", "drums_bass_only", true),
               "Generating Neural Pad stem (conditioned on Drums+Bass bed)...");
}
