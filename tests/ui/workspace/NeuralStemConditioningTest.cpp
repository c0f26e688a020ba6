#include "VisualizationPanelFixture.h"

#include "project/Identifiers.h"
#include "support/UserInput.h"
#include "project/ProjectTree.h"
#include "ui/arrangement/ArrangementAudioFiles.h"
#include "ui/workspace/NeuralStemConditioning.h"
#include "ui/workspace/NeuralStemDialog.h"

using workspacetest::VisualizationPanelTest;
namespace IDs = Project::IDs;

TEST (NeuralStemConditioningTest, BedProfilesAndRoleDefaults)
{
    struct Case
    {
        const char* role;
        const char* follow;
        const char* mode;
        double mix, guidance;
    };
    const Case cases[]{
        { "pad", "tight", "rhythm_bed", 0.55, 11.5 },
        { "strings", "tight", "rhythm_bed", 0.22, 12.5 },
        { "lead", "balanced", "full_mix", 0.2, 13.5 },
        { "brass", "independent", "drums_bass_only", 0.15, 14.5 },
        { "pad", "balanced", "drums_bass_only", 0.35, 12.0 },
        { "guitar", "tight", "prompt_only", 0.0, 10.0 },
        { "pad", "sideways", "nonsense", 0.35, 12.0 }, // balanced on the rhythm bed
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.role) + " " + c.follow + " " + c.mode);
        const auto p = computeNeuralStemBedProfile (c.role, c.follow, c.mode);
        EXPECT_NEAR (p.conditioningMixLevel, c.mix, 1e-9);
        EXPECT_NEAR (p.guidanceScale, c.guidance, 1e-9);
    }

    EXPECT_EQ (computeNeuralStemBedProfile ("pad", " TIGHT ", "full_mix").bedFollow, "tight");
    EXPECT_EQ (normaliseConditioningMode ("none"), "prompt_only");
    EXPECT_FALSE (isMelodicStemRole ("pad"));
    EXPECT_TRUE (isMelodicStemRole (" Vocal_Texture "));

    // Only the pad of the dialog's roles starts on a bed.
    EXPECT_EQ (neuralStemRoleDefaults ("pad", "tight").conditioningMode, "rhythm_bed");
    EXPECT_NEAR (neuralStemRoleDefaults ("pad", "tight").conditioningMixLevel, 0.55, 1e-9);
    for (const char* role : { "lead", "strings", "brass", "vocal_texture", "guitar", "solo" })
        EXPECT_EQ (neuralStemRoleDefaults (role, "balanced").conditioningMode, "prompt_only") << role;
}

TEST (NeuralStemConditioningTest, DefaultPromptsAndNames)
{
    EXPECT_EQ (defaultNeuralStemPrompt ("strings", "Cinematic Trailer"),
               "lush orchestral string ensemble with expressive legato violins, violas, and warm cello swells in a "
               "concert hall");
    EXPECT_EQ (defaultNeuralStemPrompt ("strings", "lofi"), "expressive soulful acoustic strings swell with warm room air");
    EXPECT_EQ (defaultNeuralStemPrompt ("guitar", "film score"),
               "clean expressive electric guitar chords and melodic fills with warm amp tone");
    EXPECT_EQ (defaultNeuralStemPrompt ("woodwinds", "trap"), defaultNeuralStemPrompt ("strings", "trap"));

    const auto orchestralPad = defaultNeuralStemPrompt ("pad", "orchestral");
    EXPECT_TRUE (isDefaultNeuralStemPrompt (orchestralPad, "trap"));
    EXPECT_TRUE (isDefaultNeuralStemPrompt ("   ", "trap"));
    EXPECT_FALSE (isDefaultNeuralStemPrompt (orchestralPad.replace ("pad ", "pad  "), "trap"));
    EXPECT_FALSE (isDefaultNeuralStemPrompt ("airy flute", ""));

    EXPECT_EQ (summariseTrackNames ({ "A", "B", "C", "D", "E", "F" }), "A + B + C + D + 2 more");
    EXPECT_EQ (summariseTrackNames ({ "A", "B" }), "A + B");

    juce::ValueTree midi (IDs::TRACK), audio (IDs::TRACK);
    midi.setProperty (IDs::index, 2, nullptr);
    audio.setProperty (IDs::trackType, "audio", nullptr);
    EXPECT_EQ (trackDisplayName (midi, 7), "Track 3");
    EXPECT_EQ (trackDisplayName (audio, 4), "Audio 5");
    midi.setProperty (IDs::midiChannel, 9, nullptr);
    EXPECT_EQ (trackInstrumentDescriptor (midi), "midi:drums");
    midi.setProperty (IDs::midiChannel, 1, nullptr);
    midi.setProperty (IDs::midiProgram, 300, nullptr);
    EXPECT_EQ (trackInstrumentDescriptor (midi), "gm_program:127");
    midi.setProperty (IDs::instrumentId, " sf2:piano ", nullptr);
    EXPECT_EQ (trackInstrumentDescriptor (midi), "sf2:piano");
    EXPECT_EQ (trackInstrumentDescriptor (audio), "");
}

namespace
{
class NeuralStemSurveyTest : public VisualizationPanelTest
{
protected:
    // The tracks a new project starts with are muted, so the survey sees only the test's own.
    NeuralStemSurveyTest()
    {
        for (auto track : appState.getProjectState().getMixerNode())
            track.setProperty (IDs::mute, true, nullptr);
    }

    juce::ValueTree midi (const juce::String& name, bool muted = false)
    {
        auto track = appState.getProjectState().getTracks().addMidiTrack (name, "default_sine", false);
        track.setProperty (IDs::mute, muted, nullptr);
        return track;
    }
};
} // namespace

TEST_F (NeuralStemSurveyTest, BedTextsFollowTheMixer)
{
    // Nothing at all, then a rendered song.
    EXPECT_EQ (panel.describeNeuralStemBed ("strings", "drums_bass_only"), "No audio in project - text prompt only");
    EXPECT_EQ (panel.describeNeuralStemBed ("strings", "prompt_only"), "No audio bed - text prompt only");
    ASSERT_TRUE (engine.getPlayback().loadAudioFile (arrangementtest::writeWav (temp.getChildFile ("song.wav"), 1.0)));
    EXPECT_EQ (panel.describeNeuralStemBed ("strings", "drums_bass_only"),
               "Bed: Full Mix (Master Audio only - no separate Drums/Bass tracks)");
    EXPECT_EQ (panel.describeNeuralStemBed ("strings", "full_mix"), "Bed: Full Mix (Master Audio)");

    // One strings track in rhythm-bed mode is the only track.
    midi ("Strings");
    EXPECT_EQ (panel.describeNeuralStemBed ("strings", "rhythm_bed"), "Bed: Full Mix (Strings is the only track)");
    EXPECT_EQ (panel.describeNeuralStemBed ("strings", "drums_bass_only"),
               "Bed: Drums + Bass Only (0 rhythm tracks - prompt only; muting: Strings)");
    EXPECT_EQ (panel.describeNeuralStemConditioning ("strings", "drums_bass_only", "tight"),
               "Drums + Bass Only: Bed: Drums + Bass Only (0 rhythm tracks - prompt only; muting: Strings). AI falls "
               "back to prompt-only timbre.");

    // Six unmuted tracks, one muted, one audio.
    midi ("Drums");
    midi ("Bass");
    midi ("Keys");
    midi ("Lead");
    midi ("Choir", true);
    appState.getProjectState().getTracks().addAudioTrack ("Vox Stem", true);
    EXPECT_EQ (panel.describeNeuralStemBed ("strings", "full_mix"),
               "Bed: Full Mix (Strings + Drums + Bass + Keys + 2 more)");
    EXPECT_EQ (panel.describeNeuralStemBed ("strings", "rhythm_bed"),
               "Bed: Drums + Bass + Keys + Lead + 1 more (muting: Strings)");
    EXPECT_EQ (panel.describeNeuralStemBed ("strings", "drums_bass_only"),
               "Bed: Drums + Bass Only (2 tracks; muting: Strings, Keys, Lead, Vox Stem)");
    EXPECT_EQ (panel.describeNeuralStemConditioning ("woodwinds", "rhythm_bed", "balanced"),
               "Warning: AI remixes ALL non-woodwinds tracks via audio-to-audio at Balanced strength (Bed: Full Mix "
               "(no matching track to mute)). Existing keys/pads may bleed into stem.");
    EXPECT_TRUE (panel.describeNeuralStemConditioning ("pad", "full_mix", "independent")
                     .startsWith ("Warning: AI remixes entire current mix via audio-to-audio at Independent strength"));
    EXPECT_TRUE (panel.describeNeuralStemConditioning ("pad", "drums_bass_only", "x")
                     .startsWith ("AI remixes Drums + Bass bed at Balanced strength (Bed: Drums + Bass Only (2 tracks"));

    // Muted tracks match nothing; audio tracks never match.
    EXPECT_EQ (panel.findMatchingMidiTracks ("strings"), juce::StringArray ("Strings"));
    EXPECT_TRUE (panel.findMatchingMidiTracks ("choir").isEmpty());
    EXPECT_TRUE (panel.findMatchingMidiTracks ("vocal_texture").isEmpty()) << "Vox Stem is an audio track";
    EXPECT_TRUE (panel.findMatchingMidiTracks ("").isEmpty());
    EXPECT_TRUE (panel.hasUnmutedRhythmTrack());
}

TEST_F (NeuralStemSurveyTest, DialogReactsToRoleAndModeAndSendsItsRequest)
{
    midi ("Strings");
    midi ("Drums");
    std::vector<VisualizationPanel::NeuralStemUiRequest> requests;
    panel.onNeuralStemRequested = [&] (const VisualizationPanel::NeuralStemUiRequest& r) { requests.push_back (r); };

    panel.openNeuralStemDialog();
    auto* dialog = panel.getNeuralStemDialog();
    ASSERT_NE (dialog, nullptr);
    auto& role = dialog->getRoleChoice();
    auto& mode = dialog->getConditioningChoice();
    auto& follow = dialog->getBedFollowChoice();

    // Strings: prompt only, the bed follow dimmed, the toggle names the matching track.
    EXPECT_EQ (mode.getSelectedId(), 4);
    EXPECT_EQ (follow.getSelectedId(), 0);
    EXPECT_EQ (follow.getTextWhenNothingSelected(), "N/A in Prompt Only mode");
    EXPECT_FALSE (follow.isEnabled());
    EXPECT_NEAR (dialog->getBedFollowLabel().getAlpha(), 0.55f, 0.01f);
    EXPECT_EQ (dialog->getInfoLabel().getText(), VisualizationPanel::promptOnlyConditioningText);
    EXPECT_EQ (dialog->getMuteToggle().getButtonText(), "Mute matching MIDI track when stem lands (Strings)");
    EXPECT_TRUE (dialog->getMuteToggle().getToggleState());
    EXPECT_EQ (dialog->getPromptEditor().getText(), defaultNeuralStemPrompt ("strings", appState.getGenre()));
    testsupport::writeSnapshot (*dialog, "neural_stem_dialog_strings");

    // Pad selects the rhythm bed and replaces the untouched prompt; its toggle has no track.
    role.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (mode.getText(), "All Other Tracks (Mutes Role - May Bleed Keys/Pads)");
    EXPECT_TRUE (follow.isEnabled());
    EXPECT_EQ (follow.getSelectedId(), 1);
    EXPECT_NEAR (dialog->getBedFollowLabel().getAlpha(), 1.0f, 0.01f);
    EXPECT_EQ (dialog->getInfoLabel().findColour (juce::Label::textColourId).getARGB(), 0xffffb74du);
    EXPECT_EQ (dialog->getPromptEditor().getText(), defaultNeuralStemPrompt ("pad", appState.getGenre()));
    EXPECT_FALSE (dialog->getMuteToggle().isEnabled());
    EXPECT_FALSE (dialog->getMuteToggle().getToggleState());
    EXPECT_EQ (dialog->getMuteToggle().getButtonText(), "Mute matching MIDI track (no matching MIDI track in this song)");

    // A bed follow chosen survives a trip through Prompt Only; once the mode is touched the role leaves it.
    follow.setSelectedId (3, juce::sendNotificationSync);
    mode.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (follow.getSelectedId(), 0);
    mode.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (follow.getSelectedId(), 3);
    dialog->getPromptEditor().setText ("glassy bowed pad");
    role.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (mode.getSelectedId(), 2) << "the user chose the mode";
    EXPECT_EQ (dialog->getPromptEditor().getText(), "glassy bowed pad");

    dialog->getStartBarEditor().setText ("0");
    dialog->getLengthEditor().setText ("0");
    EXPECT_EQ (dialog->buildRequest().bars, 8);
    EXPECT_EQ (dialog->buildRequest().startBar, 1);
    dialog->getLengthEditor().setText ("99");
    testsupport::UserInput::click (dialog->getGenerateButton());
    ASSERT_TRUE (testsupport::runUntil ([&] { return requests.size() == 1; }));
    const auto& r = requests.front();
    EXPECT_EQ (r.role, "lead");
    EXPECT_EQ (r.bars, 32);
    EXPECT_EQ (r.conditioningMode, "rhythm_bed");
    EXPECT_EQ (r.bedFollow, "tight");
    EXPECT_NEAR (r.conditioningMixLevel, 0.22, 1e-9);
    EXPECT_NEAR (r.guidanceScale, 12.5, 1e-9);
    EXPECT_FALSE (r.muteMatchingMidiTrack);
    EXPECT_EQ (r.targetTrackIndex, -1);
    EXPECT_EQ (r.targetClipIndex, -1);
    EXPECT_EQ (r.seed, 0);
    ASSERT_TRUE (testsupport::runUntil ([&] { return panel.getNeuralStemDialog() == nullptr; }));

    // Cancel, Escape and the close button send nothing.
    const auto closes = [&] (const std::function<void (NeuralStemDialog&)>& close, const char* how)
    {
        panel.openNeuralStemDialog();
        ASSERT_NE (panel.getNeuralStemDialog(), nullptr) << how;
        close (*panel.getNeuralStemDialog());
        EXPECT_TRUE (testsupport::runUntil ([&] { return panel.getNeuralStemDialog() == nullptr; })) << how;
        EXPECT_EQ (requests.size(), 1u) << how;
    };
    closes ([] (NeuralStemDialog& d) { testsupport::UserInput::click (d.getCancelButton()); }, "cancel");
    // Escape typed into the dialog once a click on its first label has given it the keyboard.
    closes ([] (NeuralStemDialog& d)
            {
                testsupport::UserInput::click (d, { 20, 20 });
                testsupport::UserInput::press (d, juce::KeyPress (juce::KeyPress::escapeKey));
            },
            "escape");
    closes ([] (NeuralStemDialog& d) { dynamic_cast<juce::DocumentWindow*> (d.getTopLevelComponent())->closeButtonPressed(); },
            "close button");
}
