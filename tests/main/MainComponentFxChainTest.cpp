#include "main/MainComponent.h"
#include "main/MainComponentTestSupport.h"

#include "engine/AudioEngine.h"
#include "engine/slots/TrackInstrumentSlot.h"
#include "project/Identifiers.h"
#include "support/FakeOscPeer.h"
#include "support/PostedMessages.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/mixer/FXChainPanel.h"
#include "ui/mixer/FxModuleCatalogue.h"
#include "ui/prompt/GenreSelector.h"
#include "ui/window/FloatingToolWindow.h"

#include <gtest/gtest.h>

using testsupport::runUntil;
using testsupport::UserInput;

namespace
{
namespace IDs = Project::IDs;
// Compared whole, so a change to the window's wording has to be made here too.
const juce::String liveFxText{ "Live Mix FX active (Master, Buses, MIDI & Audio Tracks synced in real time)" };

// Finds the popped-out window by its title among the desktop's top-level components. The caller
// gets a borrowed pointer, or nullptr when no such window is on the desktop.
juce::DocumentWindow* findRack()
{
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* window = dynamic_cast<juce::DocumentWindow*> (juce::Desktop::getInstance().getComponent (i)))
            if (window->getName() == "FX Chain Rack")
                return window;

    return nullptr;
}

bool writeSineWav (const juce::File& file)
{
    // 48000 samples at 48000 Hz make one second of a 220 Hz tone in both channels, peaking at 0.3.
    juce::AudioBuffer<float> sine (2, 48000);

    for (int i = 0; i < sine.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            sine.setSample (c, i, 0.3f * std::sin (2.0f * juce::MathConstants<float>::pi * 220.0f * (float) i / 48000.0f));

    juce::WavAudioFormat wav;
    // The writer owns the stream once it is created. Its destructor completes the WAV header, so
    // the file is ready to load only after this function has returned.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 2, 24, {}, 0));
    return writer != nullptr && writer->writeFromAudioSampleBuffer (sine, 0, sine.getNumSamples());
}
// Prepares the engine inside its constructor, so that as a member it is ready before the window
// that takes it is built.
struct PreparedEngine : hxv::AudioEngine
{
    PreparedEngine() { prepareToPlay (512, 44100.0); }
};

/** The window with no backend, at the small size. */
struct OfflineWindow
{
    OfflineWindow() { window.setSize (1100, 700); }

    // Declaration order matters twice. The settings path needs the folder, and the window needs
    // the state and engine, so it is built last and destroyed first. The tests also unpack these
    // four members by position, so adding or reordering one breaks their structured bindings.
    testsupport::TempFolder temp;
    AppState appState{ temp.getChildFile ("settings.xml") };
    PreparedEngine engine;
    MainComponent window{ appState, engine, testsupport::offlineBackend (temp.getFolder()) };
};
} // namespace

// The drawer's chain editor: a preset reaches the engine, the status line and the backend; the
// rack pops out and docks back when closed.
TEST (MainComponentFxChain, AChainEditSyncsAndTheRackPopsOutAndDocks)
{
    testsupport::TempFolder temp;
    const int replyPort = testsupport::heldUdpPort();
    testsupport::FakeOscPeer peer{ replyPort };
    AppState appState{ temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    engine.prepareToPlay (512, 44100.0);
    MainComponent window (appState, engine, testsupport::standInBackend (temp.getFolder(), peer.getPort(), replyPort));
    window.setSize (1100, 700);
    UserInput::showOnDesktop (window);
    ASSERT_TRUE (runUntil ([&] { return window.isBackendConnected(); }, 30000));

    window.openToolWindow (MainComponent::fxChainDock);
    auto* panel = window.getFxChainPanel();
    ASSERT_TRUE (runUntil ([&] { return panel->isShowing(); }, 15000));
    // Counting from here keeps chains sent earlier, such as on connecting, out of the check for
    // exactly one new message.
    const int sentBefore = peer.countOf ("/fx_chain");

    UserInput::click (panel->getVocalChainButton());
    ASSERT_TRUE (runUntil ([&] { return peer.countOf ("/fx_chain") == sentBefore + 1; }, 15000));
    EXPECT_EQ (window.getStatusText(), liveFxText);
    const auto sent = juce::JSON::parse (peer.lastTextOf ("/fx_chain"));
    EXPECT_EQ (sent["fx_chain"]["master"][0]["display_name"].toString(), "Vocal EQ") << peer.lastTextOf ("/fx_chain");
    EXPECT_EQ (parseFxChain (appState.getProjectState().getFxChains().fxBusToJson ("master")).size(), 3);
    testsupport::writeSnapshot (window, "fx_chain_panel_1100x700");

    UserInput::click (panel->getPopOutButton());
    // Looked up without waiting, so the window has to exist by the time the click returns; only
    // its showing is awaited.
    auto* rack = findRack();
    ASSERT_NE (rack, nullptr);
    ASSERT_TRUE (runUntil ([&] { return rack->isShowing(); }, 15000));
    EXPECT_EQ (rack->getWidth(), 920);
    EXPECT_EQ (rack->getContentComponent()->getHeight(), 520) << "the close strip is above it";
    EXPECT_EQ (panel->getPopOutButton().getButtonText(), "Dock");
    EXPECT_FALSE (window.isToolPanelShowing (MainComponent::fxChainDock));
    // The panel itself moves into the rack rather than a second one being made, which keeps the
    // panel pointer usable throughout.
    EXPECT_EQ (rack->getContentComponent(), panel);
    testsupport::writeSnapshot (*rack, "fx_chain_rack");

    // Closing has to hide the rack, not delete it, because the pointer is read again below.
    rack->closeButtonPressed();
    ASSERT_TRUE (runUntil ([&] { return window.isToolPanelShowing (MainComponent::fxChainDock); }, 15000));
    EXPECT_FALSE (rack->isVisible());
    EXPECT_EQ (panel->getParentComponent(), &window);
    EXPECT_EQ (panel->getPopOutButton().getButtonText(), "Pop Out");
    window.setSize (1920, 1080);
    ASSERT_TRUE (testsupport::handlePostedMessages());
    testsupport::writeSnapshot (window, "fx_chain_panel_1920x1080");
}

TEST (MainComponentFxChain, WhileDisconnectedAChainEditPlaysButNothingIsSent)
{
    testsupport::TempFolder temp;
    const int replyPort = testsupport::heldUdpPort();
    testsupport::FakeOscPeer peer{ replyPort };
    // Set before the window exists, so that no ping is ever answered and the window stays
    // disconnected.
    peer.answerPings = false;
    AppState appState{ temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    engine.prepareToPlay (512, 44100.0);
    MainComponent window (appState, engine, testsupport::standInBackend (temp.getFolder(), peer.getPort(), replyPort));
    window.setSize (1100, 700);

    window.getFxChainPanel()->applyChainPreset ("house");
    EXPECT_EQ (window.getStatusText(), liveFxText);
    // The bridge's unanswered pings go on meanwhile: two sent after the edit's messages ran came
    // down the road a chain would have taken.
    ASSERT_TRUE (testsupport::handlePostedMessages());
    const int pings = peer.countOf ("/ping");
    ASSERT_TRUE (runUntil ([&] { return peer.countOf ("/ping") >= pings + 2; }));
    EXPECT_EQ (peer.countOf ("/fx_chain"), 0);
}

// A mixer edit of a MIDI track while the mastered reference plays switches to the live mix once;
// audio-track edits and renames never do.
TEST (MainComponentFxChain, AMidiMixerEditDuringTheReferenceSwitchesToLiveMix)
{
    OfflineWindow offline;
    auto& [temp, appState, engine, window] = offline;
    auto& project = appState.getProjectState();

    juce::MidiMessageSequence notes;
    notes.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0.0);
    notes.addEvent (juce::MidiMessage::noteOff (1, 60), 480.0);
    const auto midi = temp.getChildFile ("song.mid");
    const auto wav = temp.getChildFile ("song_master.wav");
    ASSERT_TRUE (testsupport::writeMidiFile (midi, { &notes }));
    ASSERT_TRUE (writeSineWav (wav));
    ASSERT_TRUE (engine.getPlayback().loadMidiFile (midi));
    ASSERT_TRUE (engine.getPlayback().loadAudioFile (wav));
    // With both files loaded, this selects the audio file as the source. The assertion below fixes
    // that starting point, without which the later switch would prove nothing.
    engine.getPlayback().setMidiSequenceMode (false);
    ASSERT_TRUE (engine.getPlayback().usesAudioFileSource());

    auto audio = project.getTracks().addAudioTrack ("Vox", false);
    // ValueTree listeners run before setProperty returns, so the source can be checked at once.
    // The nullptr keeps the edit out of any undo history.
    audio.setProperty (IDs::volume, 0.5f, nullptr);
    EXPECT_TRUE (engine.getPlayback().usesAudioFileSource()) << "an audio-track fader never switches";

    auto lead = project.getTracks().addMidiTrack ("Lead", "default_sine", false);
    lead.setProperty (IDs::name, "Lead 2", nullptr);
    EXPECT_TRUE (engine.getPlayback().usesAudioFileSource()) << "a rename never switches";

    // The source is checked only after both edits, so the test does not tell which of them made
    // the switch.
    lead.setProperty (IDs::midiChannel, 20, nullptr);
    lead.setProperty (IDs::volume, 0.7f, nullptr);
    EXPECT_FALSE (engine.getPlayback().usesAudioFileSource());
    EXPECT_EQ (window.getStatusText(), "Switched to Live Mix - Mixer edit active");
    // Channel 20 is used directly as a slot index, so slots 0 to 20 must exist, 21 in all. The
    // check also guards the lookups below.
    ASSERT_GE (engine.getSlots().getTrackSlotCount(), 21);
    // A slot without a track of its own is named by its index plus one: slot 16 gives "Track 17".
    EXPECT_EQ (engine.getSlots().getTrackSlot (16)->getTrackName(), "Track 17");
    EXPECT_EQ (engine.getSlots().getTrackSlot (20)->getTrackName(), "Lead 2") << "the slot of the track's new channel takes its name";
    EXPECT_FLOAT_EQ (engine.getSlots().getTrackSlot (20)->getVolume(), 0.7f);
}

// Choosing a genre in the selector: its bus chains, the middle of its tempo range and the status.
TEST (MainComponentFxChain, ChoosingAGenreSetsItsBusChainsAndTempo)
{
    OfflineWindow offline;
    auto& [temp, appState, engine, boundWindow] = offline;
    auto& window = boundWindow; // clang 14 lets no lambda capture a structured binding
    UserInput::showOnDesktop (window);
    auto* panel = window.getFxChainPanel();
    // A track chain set beforehand, to show at the end that a genre replaces bus chains and leaves
    // this one alone.
    panel->setChainForKey ("track_0", { createDefaultFxModule ("eq") });

    auto& selector = *window.getGenreSelector();
    selector.loadCatalogueFromResponse (
        R"({"genres": [{"id": "lofi", "display_name": "Lo-Fi", "bpm_range": [85, 100]}, {"id": "house", "display_name": "House"}]})");
    auto& combo = selector.getGenreCombo();
    // A ComboBox uses 0 for "nothing selected", so no real item has that ID and 0 can mean "not
    // found".
    int lofiItem = 0;

    for (int i = 0; i < combo.getNumItems(); ++i)
        if (combo.getItemText (i) == "Lo-Fi")
            lofiItem = combo.getItemId (i);

    ASSERT_NE (lofiItem, 0);
    combo.setSelectedId (lofiItem, juce::sendNotificationSync);
    ASSERT_TRUE (runUntil ([&] { return window.getStatusText() == "Genre: Lo-Fi"; }, 15000)) << window.getStatusText();
    // The middle of 85 and 100 is 92.5, which ends up as 92.
    EXPECT_EQ (appState.getBpm(), 92);
    EXPECT_EQ (appState.getGenre(), "lofi");
    juce::StringArray master;

    for (const auto& unit : panel->getChain ("master"))
        master.add (unit.displayName);

    // The comparison covers order as well as names.
    EXPECT_EQ (master, juce::StringArray ({ "EQ", "Sat", "Comp" }));
    EXPECT_EQ (parseFxChain (appState.getProjectState().getFxChains().fxBusToJson ("melodic")).size(), 3);
    EXPECT_EQ (panel->getChain ("track_0").size(), 1);
}
