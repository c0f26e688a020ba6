#include "main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "main/LiveMixOracle.h"
#include "main/GenerationSummaryDialog.h"
#include "main/MainComponentTestSupport.h"
#include "main/StandInWindow.h"
#include "main/files/FilesArea.h"
#include "project/ProjectState.h"
#include "support/DisplayInput.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/prompt/PromptPanel.h"
#include "ui/transport/TransportComponent.h"
#include "ui/workspace/VisualizationPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <X11/keysym.h>

using testsupport::runUntil;
using testsupport::UserInput;

// A tempo change and its undo re-time what plays exactly as a copy of the project saved and opened
// again plays it: on a generated song beside its mastered file, and on a song opened from a MIDI file.
namespace
{
/** Two voices with programs of their own at the tempo, the file's end a bar after its last note. */
bool writeTwoVoiceSong (const juce::File& file, double bpm)
{
    juce::MidiMessageSequence tempo, keys, bass;
    tempo.addEvent (juce::MidiMessage::tempoMetaEvent (juce::roundToInt (60000000.0 / bpm)), 0.0);
    keys.addEvent (juce::MidiMessage::programChange (1, 4), 0.0);
    bass.addEvent (juce::MidiMessage::programChange (2, 33), 0.0);

    for (int beat = 0; beat < 8; ++beat)
    {
        keys.addEvent (juce::MidiMessage::noteOn (1, 60 + beat % 3 * 4, (juce::uint8) 100), beat * 480.0);
        keys.addEvent (juce::MidiMessage::noteOff (1, 60 + beat % 3 * 4), beat * 480.0 + 400.0);
        bass.addEvent (juce::MidiMessage::noteOn (2, 36 + beat % 2 * 7, (juce::uint8) 110), beat * 480.0);
        bass.addEvent (juce::MidiMessage::noteOff (2, 36 + beat % 2 * 7), beat * 480.0 + 200.0);
    }

    tempo.addEvent (juce::MidiMessage::endOfTrack(), 12 * 480.0);
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (tempo);
    midi.addTrack (keys);
    midi.addTrack (bass);
    juce::FileOutputStream out (file);
    return out.openedOk() && midi.writeTo (out, 1);
}

class MainComponentTempoFollowOnItsOwnDisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (input.isAvailable());
        ASSERT_TRUE (rig.start()) << rig.backend.getLog();
        testsupport::showAtDefaultSizeOnTheDisplay (window(), 300);
        rig.routeToStandIn (window(), rig.temp.getChildFile ("output"));
        ASSERT_TRUE (runUntil ([&] { return window().isBackendConnected(); }, 30000)) << rig.backend.getLog();
        oracle = std::make_unique<testsupport::LiveMixOracle> (window(), rig.appState, rig.engine,
                                                                rig.temp.getChildFile ("oracle"));
    }

    void TearDown() override
    {
        oracle.reset();
        rig.close();
    }

    MainComponent& window() { return *rig.window; }
    Project::ProjectState& project() { return rig.appState.getProjectState(); }

    /** Ctrl+Z with the pointer resting on the status line, away from any text field. */
    ::testing::AssertionResult pressUndo()
    {
        input.click (window().getWorkspace()->getStatusLabel());
        return testsupport::pressUndoKey (input, project().getUndoManager(), false, XK_z);
    }

    /** Drags the transport's tempo across, and waits until the project holds another tempo. */
    void dragTempo (int pixels)
    {
        auto& slider = window().getTransportBar()->tempoSlider;
        ASSERT_TRUE (slider.isShowing());
        const auto before = project().getGeneration().getBpm (0.0);
        input.drag (slider, slider.getLocalBounds().getCentre(), { pixels, 0 });
        ASSERT_TRUE (runUntil ([&] { return project().getGeneration().getBpm (0.0) != before; }))
            << "the tempo stayed " << before;
        ASSERT_TRUE (runUntil ([&] { return tempoApplied(); })) << "the engine plays at " << rig.engine.getTransport().getBpm();
    }

    /** The engine plays the project's tempo. */
    bool tempoApplied()
    {
        return std::abs (rig.engine.getTransport().getBpm() - project().getGeneration().getBpm (0.0))
               < 1.0e-9;
    }

    /** The song played, then the tempo dragged, then Ctrl+Z: each time the running window plays what
        its reopened copy plays, the drag is heard and its undo plays the song as before. */
    void checkTempoAndItsUndo()
    {
        const auto start = oracle->check ("start");
        EXPECT_EQ (start.problem, juce::String()) << "the song as it came";
        ASSERT_GT (start.live.getNumSamples(), 0);

        dragTempo (12);
        const auto changed = oracle->check ("tempo");
        EXPECT_EQ (changed.problem, juce::String())
            << "after the tempo drag, at " << project().getGeneration().getBpm (0.0) << " BPM";
        EXPECT_NE (testsupport::LiveMixOracle::differenceBetween (start.live, changed.live, rig.engine.getDevice().getSampleRate()),
                   juce::String())
            << "the tempo drag is not heard";

        ASSERT_TRUE (pressUndo());
        ASSERT_TRUE (runUntil ([&] { return tempoApplied(); })) << "the engine plays at " << rig.engine.getTransport().getBpm();
        const auto undone = oracle->check ("tempo undone");
        EXPECT_EQ (undone.problem, juce::String()) << "after Ctrl+Z";
        EXPECT_EQ (testsupport::LiveMixOracle::differenceBetween (start.live, undone.live, rig.engine.getDevice().getSampleRate()),
                   juce::String())
            << "Ctrl+Z plays the song as before the drag";
    }

    /** Types the prompt into the composer and clicks Generate, as a hand does, and waits for the song. */
    void generateThroughTheWindow (const juce::String& prompt)
    {
        auto& panel = *window().getPromptPanel();
        input.click (panel.getComposerEditor());
        input.type (prompt);
        ASSERT_TRUE (runUntil ([&] { return panel.getComposerText() == prompt; })) << panel.getComposerText();
        songsBefore = rig.appState.renderedBpm;
        input.click (panel.getGenerateButton());
        waitForTheSong();
    }

    void waitForTheSong()
    {
        ASSERT_TRUE (runUntil ([&] { return window().getGeneration().getSummaryDialog() != nullptr; }, 60000)) << rig.backend.getLog();
        window().getGeneration().getSummaryDialog()->closeButtonPressed();
        ASSERT_TRUE (runUntil ([&] { return rig.engine.getPlayback().isMidiSequenceLoaded(); }, 30000));
    }

    /** A song just made is at its own tempo: the tempo box warns of no change from it. */
    void expectTheSongsTempoIsNoEdit (const juce::String& road, int songsTempo = 0)
    {
        SCOPED_TRACE (road.toStdString());
        auto& slider = window().getTransportBar()->tempoSlider;
        // The song's tempo reaches the box, the state and the tooltip once its steps are done.
        EXPECT_TRUE (runUntil ([&]
                               {
                                   const int now = juce::roundToInt (slider.getValue());
                                   return (songsTempo == 0 || now == songsTempo)
                                          && now == juce::roundToInt (project().getGeneration().getBpm (0.0))
                                          && rig.appState.renderedBpm == now
                                          && !tooltipsOfTheTempoBox().joinIntoString ("|").contains (
                                              "Tempo changed");
                               }));
        const int shown = juce::roundToInt (slider.getValue());

        if (songsTempo > 0)
        {
            EXPECT_EQ (shown, songsTempo) << "the tempo the song came at";
        }

        EXPECT_EQ (shown, juce::roundToInt (project().getGeneration().getBpm (0.0)));
        EXPECT_EQ (rig.appState.renderedBpm, shown) << "the song was made at " << shown;
        EXPECT_FALSE (tooltipsOfTheTempoBox().joinIntoString ("|").contains ("Tempo changed"))
            << tooltipsOfTheTempoBox().joinIntoString ("\n");
        testsupport::writeSnapshot (window(), "tempo-tooltip-" + road.replaceCharacter (' ', '-'));
    }

    /** What the pointer reads resting on the tempo slider or on the number in it. */
    juce::StringArray tooltipsOfTheTempoBox()
    {
        auto& slider = window().getTransportBar()->tempoSlider;
        juce::StringArray tips { slider.getTooltip() };

        for (auto* child : slider.getChildren())
            if (auto* client = dynamic_cast<juce::TooltipClient*> (child))
                tips.add (client->getTooltip());

        return tips;
    }

    /** From the next song on, the stand-in makes every song at this tempo, whatever was asked, as a
        real backend may (its genre picks one). */
    void answerAt (int bpm) { ASSERT_TRUE (answerBpmFile().replaceWithText (juce::String (bpm))); }

    juce::File answerBpmFile() const { return controls.getChildFile ("answer-bpm"); }

    int songsBefore = 0;

    testsupport::TempFolder controls;
    testsupport::StandInWindow rig { { "--no-fluidsynth", "--answer-bpm-file", answerBpmFile().getFullPathName() } };
    testsupport::DisplayInput input;
    std::unique_ptr<testsupport::LiveMixOracle> oracle;
};
} // namespace

TEST_F (MainComponentTempoFollowOnItsOwnDisplay, AGeneratedSongsTempoAndItsUndoPlayAsItsReopenedCopy)
{
    window().getPromptPanel()->generateFromPrompt ("lofi 90 BPM chill");
    ASSERT_TRUE (runUntil ([&] { return window().getGeneration().getSummaryDialog() != nullptr; }, 60000)) << rig.backend.getLog();
    ASSERT_TRUE (runUntil ([&] { return rig.engine.getPlayback().isAudioFileLoaded() && rig.engine.getPlayback().isMidiSequenceLoaded(); }, 30000))
        << "the song's mastered file and its MIDI";

    checkTempoAndItsUndo();
}

TEST_F (MainComponentTempoFollowOnItsOwnDisplay, AnOpenedMidiFilesTempoAndItsUndoPlayAsItsReopenedCopy)
{
    // Two voices with programs of their own, and a file whose end lies a bar after its last note.
    const auto file = rig.temp.getChildFile ("song.mid");
    ASSERT_TRUE (writeTwoVoiceSong (file, 100.0));
    window().getFiles().openFile (file);
    ASSERT_TRUE (runUntil ([&] { return window().getStatusText().startsWith ("Loaded"); }, 30000)) << window().getStatusText();

    checkTempoAndItsUndo();
}

// A song just made sets the tempo it was made at: the empty project's 90 BPM is no edit to warn of,
// on each road a user takes to a song, also when the backend answers at another tempo than asked.
// Only the user's own change after it is.
TEST_F (MainComponentTempoFollowOnItsOwnDisplay, ANewSongsTempoIsNoEditOnEveryRoadToIt)
{
    ASSERT_EQ (juce::roundToInt (window().getTransportBar()->tempoSlider.getValue()), 90) << "a fresh home's tempo";
    answerAt (85);
    generateThroughTheWindow ("warm lofi beat");
    expectTheSongsTempoIsNoEdit ("first generate answered at another tempo", 85);

    UserInput::click (window().getWorkspace()->getArrangementView()->getRegenerateButton());
    ASSERT_TRUE (runUntil ([&] { return window().getGeneration().getSummaryDialog() != nullptr; }, 60000)) << rig.backend.getLog();
    window().getGeneration().getSummaryDialog()->closeButtonPressed();
    expectTheSongsTempoIsNoEdit ("regenerate", 85);

    dragTempo (12);
    auto& slider = window().getTransportBar()->tempoSlider;
    const auto edit = "Tempo changed to " + juce::String (juce::roundToInt (slider.getValue())) + " BPM (was 85 BPM)";
    EXPECT_TRUE (runUntil ([&]
                           {
                               const auto tips = tooltipsOfTheTempoBox();
                               return std::all_of (tips.begin(), tips.end(), [&] (const auto& tip) { return tip.startsWith (edit); });
                           }))
        << "the user's drag after the song is an edit: " << tooltipsOfTheTempoBox().joinIntoString ("\n");

    // Ctrl+Z takes the edit back: no warning at the song's own tempo.
    ASSERT_TRUE (pressUndo());
    expectTheSongsTempoIsNoEdit ("drag undone", 85);
}

TEST_F (MainComponentTempoFollowOnItsOwnDisplay, ASongMadeAfterOpeningAMidiFileIsAtItsOwnTempo)
{
    const auto file = rig.temp.getChildFile ("song.mid");
    ASSERT_TRUE (writeTwoVoiceSong (file, 100.0));
    window().getFiles().openFile (file);
    ASSERT_TRUE (runUntil ([&] { return window().getStatusText().startsWith ("Loaded"); }, 30000)) << window().getStatusText();
    ASSERT_TRUE (testsupport::LiveMixOracle::settled (window(), rig.appState, rig.engine));

    generateThroughTheWindow ("warm lofi beat at 85 bpm");
    expectTheSongsTempoIsNoEdit ("generate after a midi file");
}

TEST_F (MainComponentTempoFollowOnItsOwnDisplay, ASongTheChatMakesIsAtItsOwnTempo)
{
    auto& panel = *window().getPromptPanel();
    const juce::String ask = "a warm lofi beat";
    answerAt (87);
    input.click (panel.getComposerEditor());
    input.type (ask);
    ASSERT_TRUE (runUntil ([&] { return panel.getComposerText() == ask; })) << panel.getComposerText();
    input.click (panel.getAskButton());

    juce::Button* generate = nullptr;
    ASSERT_TRUE (runUntil ([&] { return (generate = testsupport::findButtonByText (window(), "Generate This")) != nullptr
                                        && generate->isShowing(); }, 30000));
    input.click (*generate);
    waitForTheSong();
    expectTheSongsTempoIsNoEdit ("chat generate answered at another tempo", 87);
}

// The tempo box takes a typed tempo; text that is no tempo leaves the tempo as it was and says so.
TEST_F (MainComponentTempoFollowOnItsOwnDisplay, TheTempoBoxKeepsTheTempoForTextThatIsNoTempo)
{
    auto& transport = *window().getTransportBar();
    auto& slider = transport.tempoSlider;
    ASSERT_TRUE (slider.isShowing());

    struct Case
    {
        const char* typed;
        double tempo; // 0: the tempo before
    };
    const Case cases[] = { { "abc", 0 }, { "97 BPM", 97 }, { "-5", 0 }, { "1.2.3", 0 }, { "104", 104 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        const auto before = slider.getValue();
        const auto projectBefore = project().getGeneration().getBpm (0.0);
        transport.setStatusMessage ({}, juce::Colours::transparentBlack);

        // The box on the bar's right opens its editor on a click.
        input.click (slider, { slider.getWidth() - 20, slider.getHeight() / 2 });
        ASSERT_TRUE (runUntil ([&] { return juce::Component::getCurrentlyFocusedComponent() != nullptr
                                            && dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr; }));
        input.pressKey (XK_a, true);
        input.type (c.typed);
        input.pressKey (XK_Return);

        if (c.tempo > 0)
        {
            EXPECT_TRUE (runUntil ([&] { return project().getGeneration().getBpm (0.0) == c.tempo; }))
                << project().getGeneration().getBpm (0.0);
            EXPECT_EQ (slider.getValue(), c.tempo);
        }
        else
        {
            EXPECT_TRUE (runUntil ([&] { return transport.getStatusText().contains ("is not a tempo"); }))
                << transport.getStatusText();
            EXPECT_EQ (slider.getValue(), before);
            EXPECT_EQ (project().getGeneration().getBpm (0.0), projectBefore);
            EXPECT_EQ (slider.getTextFromValue (slider.getValue()), juce::String ((int) before));
        }
    }
}
