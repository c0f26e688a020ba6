/*
 * Pins down, case by case, how a request to regenerate a range of bars is put together: clamping
 * the bars, wording the status line, composing the prompt, choosing the genre, listing the
 * instruments, writing the JSON and taking an undo snapshot. The smaller rules are called directly
 * on plain values. buildRegenerationRequest is then checked through its JSON text, where the
 * clamped bars, the joined prompt and the chosen genre turn up again. Real files are created only
 * for the request and the snapshot, whose results depend on what exists on disk.
 */
#include "main/common/RegenerationRules.h"

#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace IDs = Project::IDs;

// The range is half open and the start is settled first: -3 is raised to 0, then an end at or
// before the start becomes start + 1. So { 8, 3 } gives { 8, 9 }; the two values are not swapped.
TEST (RegenerationRules, BarsStartAtZeroAndCoverAtLeastOneBar)
{
    struct Case
    {
        int start, end, expectedStart, expectedEnd;
    };
    const Case cases[] = {
        { 4, 8, 4, 8 }, { -3, 0, 0, 1 }, { 5, 5, 5, 6 }, { 8, 3, 8, 9 }, { 0, 100, 0, 100 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.start) + ".." + juce::String (c.end));
        const auto bars = clampRegenerationBars (c.start, c.end);
        EXPECT_EQ (bars.start, c.expectedStart);
        EXPECT_EQ (bars.end, c.expectedEnd);
    }
}

// Only the start is shifted for display. The end is exclusive and zero-based, which makes it equal
// to the one-based number of the last bar: { 8, 16 } reads "bars 9-16". Empty lists fall back to
// "All Tracks" and "section".
TEST (RegenerationRules, StatusNamesOneBasedInclusiveBarsTracksAndSections)
{
    struct Case
    {
        RegenerationBars bars;
        juce::StringArray tracks, sections;
        const char* expected;
    };
    const Case cases[] = {
        { { 4, 8 }, {}, {}, "Regenerating section (bars 5-8) [All Tracks]..." },
        { { 0, 1 }, {}, {}, "Regenerating section (bars 1-1) [All Tracks]..." },
        { { 0, 4 }, { "Bass", "Drums" }, {}, "Regenerating section (bars 1-4) [Bass, Drums]..." },
        { { 8, 16 }, { "Keys" }, { "Chorus", "Bridge" }, "Regenerating Chorus, Bridge (bars 9-16) [Keys]..." },
    };

    for (const auto& c : cases)
        EXPECT_EQ (regenerationStatusText (c.bars, c.tracks, c.sections), c.expected);
}

TEST (RegenerationRules, PromptFoldsInTheCritiqueAndTheNegativePromptOnce)
{
    struct Case
    {
        const char* name;
        RegenerationPromptInputs inputs;
        juce::String expected;
        bool fresh;
    };

    // Builds the inputs as they stand with the prompt panel present; cases for other sources
    // change single fields afterwards.
    const auto panel = [] (juce::String editor, juce::String negative, juce::String lastPrompt, juce::String critique)
    {
        RegenerationPromptInputs in;
        in.promptPanelPresent = true;
        in.editorPrompt = editor;
        in.negativePrompt = negative;
        in.lastPrompt = lastPrompt;
        // Both earlier prompts get the same text, so a case can be fresh only through its editor
        // text: "dark techno" against "lofi beat" is, "LOFI BEAT" is not.
        in.promptAtLastResult = lastPrompt;
        in.critique = critique;
        return in;
    };

    // Longer than the 400 characters that are kept, so the cut shows in the result.
    const juce::String longCritique = juce::String::repeatedString ("x", 450);
    // The editor and negative texts are filled in to prove that they are ignored once
    // promptPanelPresent is false.
    auto noPanel = panel ("ignored", "ignored", "", "");
    noPanel.promptPanelPresent = false;
    noPanel.appStatePrompt = "  state prompt  ";
    // With the editor and the last prompt both empty, the panel's remembered text is the next
    // source. It comes back unchanged.
    auto panelPrompt = panel ("", "", "", "");
    panelPrompt.panelPrompt = "remembered negative prompt: vocals";

    // The order of joining is prompt, then critique, then negative prompt. Every kind of line end
    // in the critique becomes one space, with "\r\n" counted once. The label "Critique repair:"
    // appears only when there is a prompt before it, and the search for an existing negative
    // prompt ignores case.
    const Case cases[] = {
        { "critique lines join", panel ("lofi beat", "", "lofi beat", "line1\nline2"),
          "lofi beat | Critique repair: line1 line2", false },
        { "windows line ends", panel ("", "", "house", "a\r\nb\rc"), "house | Critique repair: a b c", false },
        { "fresh prompt wins", panel ("dark techno", "", "lofi beat", ""), "dark techno", true },
        { "same prompt in other case is not fresh", panel ("LOFI BEAT", "", "lofi beat", ""), "lofi beat", false },
        { "critique alone", panel ("", "", "", "  more swing  "), "more swing", false },
        { "critique cut to 400", panel ("", "", "p", longCritique),
          "p | Critique repair: " + longCritique.substring (0, 400), false },
        { "negative appended", panel ("", "drums", "ambient pad", ""), "ambient pad negative prompt: drums", false },
        { "negative already there", panel ("", "drums", "ambient Negative Prompt: drums", ""),
          "ambient Negative Prompt: drums", false },
        { "without a panel the state's prompt", noPanel, "state prompt", false },
        { "the panel's remembered prompt", panelPrompt, "remembered negative prompt: vocals", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto prompt = composeRegenerationPrompt (c.inputs);
        EXPECT_EQ (prompt.text, c.expected);
        EXPECT_EQ (prompt.fresh, c.fresh);
    }
}

// A selection that differs from the one at the last result is returned as spelled, even if it is
// automatic. An unchanged automatic selection gives way to the last concrete genre, but only while
// the prompt is not fresh: "auto" with "lofi" yields "lofi" when fresh is false and "auto" when it
// is true. With nothing known the answer is "auto".
TEST (RegenerationRules, GenrePickedSinceTheLastResultWinsAndAFreshPromptDropsTheOld)
{
    struct Case
    {
        const char *selected, *atLastResult, *lastConcrete;
        bool fresh;
        const char* expected;
    };
    const Case cases[] = {
        { "house", "lofi", "lofi", true, "house" },
        { "Auto-Detect", "auto", "lofi", true, "Auto-Detect" },
        { "auto", "auto", "lofi", true, "auto" },
        { "auto", "auto", "lofi", false, "lofi" },
        { "lofi", "lofi", "lofi", false, "lofi" },
        { "AUTO_DETECT", "house", "auto", false, "AUTO_DETECT" },
        { "", "", "", false, "auto" },
    };

    for (const auto& c : cases)
    {
        // The first operand has to be a juce::String, since two plain char pointers cannot be
        // added.
        SCOPED_TRACE (juce::String (c.selected) + " / " + c.atLastResult + " / " + c.lastConcrete);
        EXPECT_EQ (chooseRegenerationGenre (c.selected, c.atLastResult, c.lastConcrete, c.fresh), c.expected);
    }
}

TEST (RegenerationRules, InstrumentsListEachMidiTrackFileOnceWhateverItsCase)
{
    juce::ValueTree mixer (IDs::MIXER);
    // Writes the properties without an undo manager; trackType is set for audio tracks alone, so a
    // MIDI track is one that lacks it.
    const auto addTrack = [&] (const juce::String& path, const juce::String& instrumentId, bool audio)
    {
        juce::ValueTree track (IDs::TRACK);
        track.setProperty (IDs::path, path, nullptr);
        track.setProperty (IDs::instrumentId, instrumentId, nullptr);

        if (audio)
            track.setProperty (IDs::trackType, Project::audioTrackType, nullptr);

        mixer.appendChild (track, nullptr);
    };

    // The result is a void var here, not an empty array. The bare request further down shows that
    // instruments left void send no key.
    EXPECT_TRUE (regenerationInstruments (mixer).isVoid());

    // Six tracks, two survivors. The first path is trimmed and kept, the fourth repeats it in
    // capitals. The second takes its file from the id after "SAMPLE:", the third repeats that in
    // lower case. The audio track is passed over, and "sample:" with nothing behind it names no
    // file.
    addTrack (" /lib/piano.sfz ", "sfz:/lib/piano.sfz", false);
    addTrack ("", "SAMPLE:C:\\Samples\\Pad.wav", false);
    addTrack ("", "sample:c:\\samples\\pad.wav", false);
    addTrack ("/lib/PIANO.sfz", "default_sine", false);
    addTrack ("/audio/vocal.wav", "sample:/audio/vocal.wav", true);
    addTrack ("", "sample:", false);

    const auto list = regenerationInstruments (mixer);
    ASSERT_TRUE (list.isArray());
    ASSERT_EQ (list.size(), 2);
    // The first spelling met is the one listed, in track order.
    EXPECT_EQ (list[0].toString(), "/lib/piano.sfz");
    EXPECT_EQ (list[1].toString(), "C:\\Samples\\Pad.wav");
}

TEST (RegenerationRules, RequestCarriesTheRangeSettingsAndOptionsOnTheWire)
{
    testsupport::TempFolder temp;
    const auto midi = temp.getChildFile ("song.mid");
    // The file has to exist, because source_midi is sent only for a MIDI file found on disk.
    ASSERT_TRUE (midi.replaceWithText ("MThd"));

    RegenerationInputs in;
    in.requestId = "0123456789abcdef0123456789abcdef";
    in.bars = clampRegenerationBars (4, 8);
    in.prompt.promptPanelPresent = true;
    in.prompt.lastPrompt = "lofi";
    in.prompt.critique = "busier hats";
    in.genreId = "auto";
    // The selection is unchanged and automatic, and the editor is empty, so the last concrete
    // genre "lofi" is what goes out.
    in.genreIdAtLastResult = "auto";
    in.lastConcreteGenreId = "lofi";
    in.bpm = 92;
    in.appStateKey = " A minor ";
    in.lastMode = " minor ";
    in.outputDir = temp.getFolder().getFullPathName();
    in.lastMidiPath = midi.getFullPathName();
    in.instruments = juce::Array<juce::var> { "/lib/piano.sfz" };
    in.overrides = juce::JSON::parse (R"({"render_audio": false, "temperature": 0.4})");

    // Reading the written text back checks what a receiver would parse, not the object in memory.
    const auto wire = juce::JSON::parse (buildRegenerationRequest (in).toJson());
    EXPECT_EQ (wire["request_id"].toString(), in.requestId);
    EXPECT_EQ ((int) wire["schema_version"], 1);
    EXPECT_EQ ((int) wire["start_bar"], 4);
    EXPECT_EQ ((int) wire["end_bar"], 8);
    EXPECT_EQ (wire["tracks"].size(), 0);
    // The size of a var that is no array is also 0, so this check is what tells an empty list from
    // a missing one.
    EXPECT_TRUE (wire["tracks"].isArray());
    EXPECT_EQ (wire["seed_strategy"].toString(), "new");
    EXPECT_EQ (wire["prompt"].toString(), "lofi | Critique repair: busier hats");

    const auto options = wire["options"];
    EXPECT_EQ ((int) options["bpm"], 92);
    EXPECT_EQ (options["key"].toString(), "A minor");
    EXPECT_EQ (options["mode"].toString(), "minor");
    EXPECT_EQ (options["genre"].toString(), "lofi");
    EXPECT_EQ (options["output_dir"].toString(), temp.getFolder().getFullPathName());
    EXPECT_EQ (options["critique_markdown"].toString(), "busier hats");
    EXPECT_EQ (options["source_midi"].toString(), midi.getFullPathName());
    EXPECT_EQ (options["instruments"][0].toString(), "/lib/piano.sfz");
    // armed overrides win over the request's own options
    EXPECT_FALSE ((bool) options["render_audio"]);
    EXPECT_DOUBLE_EQ ((double) options["temperature"], 0.4);

    // Without a critique, an existing MIDI file or instruments, those keys stay out.
    RegenerationInputs bare;
    // The file is never created, and both keys are set to show that lastKey goes before
    // appStateKey.
    bare.lastMidiPath = temp.getChildFile ("gone.mid").getFullPathName();
    bare.lastKey = "F# minor";
    bare.appStateKey = "C";
    const auto bareOptions = juce::JSON::parse (buildRegenerationRequest (bare).toJson())["options"];
    EXPECT_TRUE ((bool) bareOptions["render_audio"]);
    EXPECT_EQ (bareOptions["key"].toString(), "F# minor");
    EXPECT_EQ (bareOptions["genre"].toString(), "auto");

    // hasProperty is asked because reading an absent key gives a void var, which would not tell it
    // from a key sent with an empty value.
    for (const auto* key : { "critique_markdown", "source_midi", "instruments" })
        EXPECT_FALSE (bareOptions.hasProperty (key)) << key;
}

TEST (RegenerationRules, UndoSnapshotIsValidOnlyWhileAPreviousFileExists)
{
    testsupport::TempFolder temp;
    const auto midi = temp.getChildFile ("a.mid");
    const auto wav = temp.getChildFile ("a.wav");
    ASSERT_TRUE (midi.replaceWithText ("m") && wav.replaceWithText ("w"));
    const auto missing = temp.getChildFile ("missing.mid").getFullPathName();

    struct Case
    {
        const char* name;
        juce::String generatedMidi, lastMidi, audio;
        juce::String expectedMidi;
        bool valid;
    };
    // A generated MIDI file is used only if it exists; otherwise the last path is taken as it
    // stands. Validity is judged separately and needs one existing file, MIDI or audio. In
    // "nothing left" the snapshot therefore still carries the missing path although it is not
    // valid.
    const Case cases[] = {
        { "generated MIDI", midi.getFullPathName(), missing, {}, midi.getFullPathName(), true },
        { "last MIDI taken untested", missing, midi.getFullPathName(), {}, midi.getFullPathName(), true },
        { "audio only", {}, {}, wav.getFullPathName(), {}, true },
        { "nothing left", missing, missing, temp.getChildFile ("gone.wav").getFullPathName(), missing, false },
        { "a folder is no file", temp.getFolder().getFullPathName(), {}, {}, {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto s = takeRegenerationUndoSnapshot (c.generatedMidi, c.lastMidi, c.audio, 96, "lofi", "Am", "minor",
                                                     "p", true);
        EXPECT_EQ (s.valid, c.valid);
        EXPECT_EQ (s.midiPath, c.expectedMidi);
        // The audio path is copied even when its file is gone; only the valid flag tells the
        // difference.
        EXPECT_EQ (s.audioPath, c.audio);
        EXPECT_EQ (s.bpm, 96);
        EXPECT_TRUE (s.midiSequenceMode);
    }
}
