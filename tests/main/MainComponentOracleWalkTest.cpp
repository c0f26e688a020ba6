#include "main/MainComponent.h"

#include "../instruments/SampleFiles.h"
#include "instruments/BuiltInSynthParams.h"
#include "instruments/BuiltInSynthPresets.h"
#include "main/LiveMixOracle.h"
#include "main/MainComponentTestSupport.h"
#include "main/GenerationSummaryDialog.h"
#include "main/StandInWindow.h"
#include "main/generation/GenerationArea.h"
#include "main/files/FilesArea.h"
#include "project/Identifiers.h"
#include "project/PadNodes.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"
#include "support/DisplayInput.h"
#include "support/PostedMessages.h"
#include "support/ShownMenus.h"
#include "support/TestSupport.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/arrangement/TrackHeaderComponent.h"
#include "ui/arrangement/TrackLaneContent.h"
#include "ui/arrangement/TrackListComponent.h"
#include "ui/inspectors/AudioStemInspector.h"
#include "ui/inspectors/OrvaneSynthInspector.h"
#include "ui/inspectors/SynthStudioPanel.h"
#include "ui/inspectors/TrackDeviceStrip.h"
#include "ui/inspectors/TrackDeviceStripCards.h"
#include "ui/mixer/ChannelStrip.h"
#include "ui/mixer/FXChainPanel.h"
#include "ui/mixer/MixerComponent.h"
#include "ui/pads/MpcPadDeckComponent.h"
#include "ui/pianoroll/PianoRollComponent.h"
#include "ui/prompt/ChatCards.h"
#include "ui/prompt/ChatMessageCard.h"
#include "ui/prompt/PromptPanel.h"
#include "ui/transport/TransportComponent.h"
#include "ui/workspace/VisualizationPanel.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <functional>
#include <iostream>

using testsupport::runUntil;

namespace
{
namespace IDs = Project::IDs;

constexpr int keys = 0, bass = 1, lead = 2, beat = 3;

/** A short song on the stand-in: four MIDI tracks that play within two seconds at 120 BPM (the
    lead on an analog synth, the beat on drums), takes on the keys and an audio clip on a track of
    its own, in the real window on a display of its own. */
class MainComponentOracleWalkOnItsOwnDisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (input.isAvailable());
        ASSERT_TRUE (rig.start()) << rig.backend.getLog();
        testsupport::showAtDefaultSizeOnTheDisplay (*rig.window, 300);
        ASSERT_TRUE (runUntil ([&] { return window().isBackendConnected(); }, 30000)) << rig.backend.getLog();

        auto& p = project();
        startFromAGeneratedSong();

        const char* names[] = { "Keys", "Bass", "Lead", "Beat" };
        for (int i = 0; i < 4; ++i)
        {
            if (! p.getTracks().getTrack (i).isValid())
                p.getTracks().addMidiTrack (names[i], {}, false);
            p.getTracks().getTrack (i).setProperty (IDs::name, names[i], nullptr);
        }

        p.getTracks().getTrack (lead).setProperty (IDs::instrumentId,
                                                   hxv::getAnalogSynthPresets()[0].id,
                                                   nullptr);
        rig.appState.setBpm (120);

        for (int step = 0; step < 4; ++step)
        {
            p.getNotes().addNote (60 + 2 * step, step * 0.5, 0.45, 96, keys);
            p.getNotes().addNote (36 + 5 * (step % 2), step * 1.0, 0.9, 110, bass);
            p.getNotes().addNote (72 - step, 1.0 + step * 0.25, 0.2, 90, lead);
            p.getNotes().addNote (36 + 2 * (step % 2), step * 0.5, 0.25, 120, beat);
        }

        rig.temp.getChildFile ("clips").createDirectory();
        clipWav = instrumenttest::writeConstantWav (rig.temp.getChildFile ("clips/hit.wav"), { 0.2f, 0.0f, -0.2f, 0.0f },
                                                    44100 / 4);
        const auto audio = p.getTracks().addAudioTrack ("Audio", false);
        ASSERT_TRUE (audio.isValid());
        audioTrack = audio[IDs::index];
        p.getAudioClips().addAudioClip (audioTrack, "clip-1", "Hit", clipWav.getFullPathName(), 0.0, 120.0, 0.0, 0.25, 0.0f, 0.0, 0.0,
                        false, 0xff3388cc, true);

        testsupport::addKeysTakes (p, keys);
        p.getUndoManager().clearUndoHistory();
        window().refreshEngineMidiIfPending();
        window().syncTracksToEngine();
        ASSERT_TRUE (testsupport::handlePostedMessages());

        oracle = std::make_unique<testsupport::LiveMixOracle> (window(), rig.appState, rig.engine,
                                                                rig.temp.getChildFile ("oracle"));
    }

    /** The song every user starts from: one the stand-in backend generated, its master reference
        loaded beside its MIDI. The walk's own four parts then take the places of its MIDI tracks,
        on their own channels with the default voice, so each step knows what it edits. */
    void startFromAGeneratedSong()
    {
        rig.routeToStandIn (window(), rig.temp.getChildFile ("output"));
        rig.appState.setBars (1); // a short song keeps every export of the walk short
        window().getPromptPanel()->generateFromPrompt ("lofi 120 BPM chill");
        ASSERT_TRUE (runUntil ([&] { return window().getGeneration().getSummaryDialog() != nullptr; }, 60000))
            << rig.backend.getLog();
        ASSERT_TRUE (runUntil ([&] { return rig.engine.getPlayback().isAudioFileLoaded() && rig.engine.getPlayback().isMidiSequenceLoaded(); }, 30000))
            << "the song's master reference and its MIDI";
        window().getGeneration().getSummaryDialog()->closeButtonPressed();
        ASSERT_TRUE (runUntil ([&] { auto* s = window().getGeneration().getSummaryDialog(); return s == nullptr || ! s->isShowing(); }));
        masterReference = rig.engine.getPlayback().getLoadedAudioFilePath();
        ASSERT_TRUE (masterReference.isNotEmpty());

        auto& p = project();
        auto tree = p.getTree();

        for (const auto& type : { IDs::NOTES, IDs::MIDI_EVENTS })
            if (auto node = tree.getChildWithName (type); node.isValid())
                node.removeAllChildren (nullptr);

        // Its parts past the walk's four go.
        for (bool deleted = true; deleted;)
        {
            deleted = false;
            for (const auto& track : p.getMixerNode())
                if (track.hasType (IDs::TRACK) && ! Project::isAudioTrack (track) && (int) track[IDs::index] >= 4)
                {
                    ASSERT_TRUE (p.getTracks().deleteTrack (track[IDs::index]));
                    deleted = true;
                    break;
                }
        }

        for (int i = 0; i < 4; ++i)
        {
            auto track = p.getTracks().getTrack (i);
            ASSERT_TRUE (track.isValid());
            track.setProperty (IDs::midiChannel, i, nullptr);
            track.setProperty (IDs::instrumentId, Project::defaultInstrumentId, nullptr);
            for (const auto& property : { IDs::midiProgram, IDs::midiInstrumentName })
                track.removeProperty (property, nullptr);
            if (auto clips = track.getChildWithName (IDs::MIDI_CLIPS); clips.isValid())
                clips.removeAllChildren (nullptr);
        }
    }

    void TearDown() override
    {
        oracle.reset();
        rig.close();
    }

    MainComponent& window() { return *rig.window; }
    Project::ProjectState& project() { return rig.appState.getProjectState(); }
    VisualizationPanel& workspace() { return *window().getWorkspace(); }
    UI::TrackListComponent& trackList() { return workspace().getArrangementView()->getTrackList(); }
    UI::TrackHeaderComponent& header (int track) { return *trackList().getTrackHeader (track); }
    /** The track's header in the arrangement, scrolled into view. */
    UI::TrackHeaderComponent& shownHeader (int track)
    {
        showArrangement();
        auto& h = header (track);
        trackList().getViewport().setViewPosition (0, juce::jmax (0, h.getY() - 10));
        testsupport::handlePostedMessages();
        return h;
    }

    PianoRollComponent& pianoRoll() { return *workspace().getPianoRoll(); }
    /** The project as text, without what is kept beside the undo history: the agent's chat and
        which playback the transport prefers. */
    juce::String treeText()
    {
        auto copy = project().getTree().createCopy();
        copy.removeChild (copy.getChildWithName (IDs::AGENT_CHAT), nullptr);
        copy.removeProperty (IDs::preferLiveMix, nullptr);
        return copy.toXmlString();
    }

    ::testing::AssertionResult clickMenuItem (const juce::String& text) { return testsupport::clickMenuItem (input, text); }

    /** A press on the header's colour bar selects its track, as a user picks one. */
    void selectTrack (int track)
    {
        auto& h = shownHeader (track);
        input.click (h, { 8, juce::jmin (30, h.getHeight() / 2) });
        runUntil ([&] { return workspace().getSelectedTrackIndex() == track; });
    }

    /** Tools, and the name of a docked panel that shows, folds it away to give the lanes room. */
    void hideDockedPanel (int kind, const char* itemText)
    {
        if (! window().isToolPanelShowing (kind))
            return;

        input.click (window().getTransportBar()->toolsButton);
        ASSERT_TRUE (clickMenuItem (itemText));
        ASSERT_TRUE (runUntil ([&] { return ! window().isToolPanelShowing (kind); }));
    }

    void showArrangement()
    {
        hideDockedPanel (MainComponent::mixerDock, "Mixer");
        hideDockedPanel (MainComponent::takeLanesDock, "Takes");
        hideDockedPanel (MainComponent::fxChainDock, "FX Chain");

        if (workspace().getViewMode() != 0)
            input.click (*testsupport::findButtonByText (workspace(), "Arrange"));
        runUntil ([&] { return workspace().getViewMode() == 0; });
    }

    /** The stem inspector of the song's audio track, its mix sliders on screen. */
    UI::AudioStemInspector& shownStemInspector()
    {
        showArrangement();
        selectTrack (audioTrack);
        auto& stem = *workspace().getStemInspector();
        EXPECT_TRUE (runUntil ([&] { return stem.isShowing() && stem.getClipGainSlider().isShowing(); }));
        EXPECT_TRUE (testsupport::handlePostedMessages());
        return stem;
    }

    /** A hand's drag of one of the stem inspector's sliders from the middle of its track, a fifth
        of the track to the right (direction 1) or the left (-1). */
    void dragStemSlider (juce::Slider& (UI::AudioStemInspector::*slider)(), int direction)
    {
        auto& stem = shownStemInspector();
        auto& control = (stem.*slider)();

        // A short dock leaves the last rows out: the Stem Studio window has room for them.
        const bool popOut = ! control.isShowing();

        if (popOut)
        {
            input.click (stem.getPopOutButton());
            ASSERT_TRUE (runUntil ([&] { return stem.isPoppedOut() && control.isShowing(); }));
            ASSERT_TRUE (testsupport::handlePostedMessages());
        }

        // On the track, left of the value box: a press on the box types a value instead.
        const int trackWidth = control.getWidth() - control.getTextBoxWidth();
        input.drag (control, { trackWidth / 2, control.getHeight() / 2 }, { direction * trackWidth / 5, 0 });

        if (popOut)
        {
            input.click (stem.getPopOutButton());
            ASSERT_TRUE (runUntil ([&] { return ! stem.isPoppedOut(); }));
        }
    }

    /** The piano roll on the track, its notes fitted into view. */
    void showPianoRoll (int track)
    {
        showArrangement();
        selectTrack (track);
        input.click (*testsupport::findButtonByText (workspace(), "Piano Roll"));
        ASSERT_TRUE (runUntil ([&] { return pianoRoll().isShowing(); }));

        if (pianoRoll().getActiveTrack() != track)
        {
            input.click (pianoRoll().getTrackSelector());
            ASSERT_TRUE (clickMenuItem (juce::String (track + 1) + ". "
                                        + project().getTracks().getTrack (track)[IDs::name].toString()));
        }

        ASSERT_TRUE (runUntil ([&] { return pianoRoll().getActiveTrack() == track; }))
            << pianoRoll().getActiveTrack();
        input.click (pianoRoll().getFitButton());
        ASSERT_TRUE (testsupport::handlePostedMessages());
    }

    /** Where the track's note that starts at `beatAt` shows in the piano roll, in its own
        coordinates: its middle, or its right end less a few pixels. */
    juce::Point<int> notePoint (int track, double beatAt, bool rightEnd)
    {
        for (const auto& n : pianoRoll().getNotes())
            if (n.track == track && std::abs (n.startSeconds - beatAt * pianoRoll().getSecondsPerBeat()) < 1.0e-6)
            {
                const float left = pianoRoll().timeToX (n.startSeconds), right = pianoRoll().timeToX (n.endSeconds);
                const float y = pianoRoll().keyToY (n.note) + pianoRoll().getRowHeight() * 0.5f;
                return { juce::roundToInt (rightEnd ? right - 3.0f : (left + right) * 0.5f), juce::roundToInt (y) };
            }

        juce::String shown;
        for (const auto& n : pianoRoll().getNotes())
            shown << n.track << ":" << n.note << "@" << n.startSeconds << " ";
        ADD_FAILURE() << "no note at beat " << beatAt << " on track " << track << " in " << shown;
        return {};
    }

    /** Clicks the shown item that starts with the text (a submenu's name carries its count). */
    ::testing::AssertionResult clickMenuItemStartingWith (const juce::String& start)
    {
        if (! testsupport::waitForShownMenu())
            return ::testing::AssertionFailure() << "no menu showed for " << start;

        for (const auto& text : testsupport::shownMenuItems())
            if (text.startsWith (start))
                if (auto* item = testsupport::findShownMenuItem (text))
                {
                    input.click (*item);
                    return ::testing::AssertionSuccess();
                }

        return ::testing::AssertionFailure() << "no item " << start << " in "
                                             << testsupport::shownMenuItems().joinIntoString (" | ");
    }

    /** The header's instrument box, its built-in analog submenu, and a preset in it. */
    void chooseInstrument (int track, const juce::String& submenu, const juce::String& preset)
    {
        input.click (shownHeader (track).instrumentCombo);
        ASSERT_TRUE (clickMenuItemStartingWith (submenu));
        ASSERT_TRUE (runUntil ([&] { return testsupport::findShownMenuItem (preset) != nullptr; }))
            << testsupport::shownMenuItems().joinIntoString (" | ");
        ASSERT_TRUE (clickMenuItem (preset));
    }

    /** The inspector of the track's synth, docked below the lanes, as its header's SYN button or a
        press on a track with a synth shows it. */
    UI::OrvaneSynthInspector& showSynthInspector (int track)
    {
        showArrangement();
        selectTrack (track);
        auto& inspector = *workspace().getSynthInspector();

        if (! inspector.isShowing() && header (track).synthControlsButton.isShowing())
            input.click (header (track).synthControlsButton);

        EXPECT_TRUE (runUntil ([&] { return inspector.isShowing() && inspector.getTrackIndex() == track; }))
            << inspector.isShowing() << " " << inspector.getTrackIndex();
        return inspector;
    }

    void showMixer()
    {
        if (window().isToolPanelShowing (MainComponent::mixerDock))
            return;

        input.click (window().getTransportBar()->toolsButton);
        ASSERT_TRUE (clickMenuItem ("Mixer"));
        ASSERT_TRUE (runUntil ([&] { return window().isToolPanelShowing (MainComponent::mixerDock)
                                            && ! window().getMixer()->isRebuildPending(); }));
    }

    UI::ChannelStrip& strip (int track)
    {
        showMixer();
        return *window().getMixer()->getStrip (track);
    }

    /** A drag on the first continuous deep knob the DEEP strip shows whole. */
    ::testing::AssertionResult dragVisibleDeepKnob (UI::SynthStudioPanel& studio)
    {
        for (int i = 0; i < hxv::builtInSynthParamCount; ++i)
        {
            const auto range = hxv::synthParamRange (i);
            auto* knob = studio.getDeepKnob (hxv::deepParamName (i));
            if (knob == nullptr || range.isSwitch || range.wholeNumber || ! knob->isShowing())
                continue;
            // The strip scrolls inside its viewport: the knob must lie in the part that shows.
            const auto* shownArea = knob->getParentComponent()->getParentComponent();
            if (shownArea == nullptr || ! shownArea->getScreenBounds().contains (knob->getScreenBounds()))
                continue;
            input.drag (*knob, knob->getLocalBounds().getCentre(), { 0, -30 });
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "no deep knob shows";
    }

    /** A vertical drag of a rotary knob or fader from its middle. */
    void dragUp (juce::Component& c, int pixels)
    {
        ASSERT_TRUE (c.isShowing());
        input.drag (c, c.getLocalBounds().getCentre(), { 0, -pixels });
    }

    void dragAcross (juce::Component& c, int pixels)
    {
        ASSERT_TRUE (c.isShowing());
        input.drag (c, c.getLocalBounds().getCentre(), { pixels, 0 });
    }

    void addFxUnit (int track, const juce::String& itemText)
    {
        showArrangement();
        selectTrack (track);
        auto* strip = workspace().getDeviceStrip();
        ASSERT_TRUE (runUntil ([&] { return strip->isShowing() && strip->getChainKey() == "track_" + juce::String (track); }))
            << strip->getChainKey();
        auto& rack = strip->getRackViewport();
        rack.setViewPosition (juce::jmax (0, rack.getViewedComponent()->getWidth() - rack.getViewWidth()), 0);
        ASSERT_TRUE (testsupport::handlePostedMessages());
        input.click (strip->getAddButton());
        ASSERT_TRUE (clickMenuItem (itemText));
    }

    /** The track's device strip under the lanes, its card of the unit chosen (only the chosen card
        shows its controls) and scrolled into view: its left end, or its right one with the card's
        buttons. */
    UI::TrackDeviceStrip::InlineFxCard* shownFxCard (int track, int unit, bool rightEnd = false)
    {
        showArrangement();
        selectTrack (track);
        auto* strip = workspace().getDeviceStrip();
        const auto key = "track_" + juce::String (track);
        EXPECT_TRUE (runUntil ([&] { return strip->isShowing() && strip->getChainKey() == key && strip->getNumCards() > unit; }))
            << strip->getChainKey() << " " << strip->getNumCards();

        if (strip->getNumCards() <= unit)
            return nullptr;

        auto& rack = strip->getRackViewport();
        const auto scrollTo = [&]
        {
            auto* card = strip->getCard (unit);
            rack.setViewPosition (juce::jmax (0, rightEnd ? card->getRight() - rack.getViewWidth() + 4 : card->getX() - 6), 0);
            testsupport::handlePostedMessages();
        };
        scrollTo();

        if (auto* card = strip->getCard (unit); ! card->isExpanded())
        {
            input.click (*card, card->getLocalBounds().getCentre());
            EXPECT_TRUE (runUntil ([&] { return strip->getNumCards() > unit && strip->getCard (unit)->isExpanded(); }));
            scrollTo();
        }

        return strip->getCard (unit);
    }

    /** The first control of a unit's card: a knob turned up, or a switch pressed. */
    void turnFxControl (int track, int unit)
    {
        auto* card = shownFxCard (track, unit);
        ASSERT_NE (card, nullptr);
        ASSERT_GT (card->getNumKnobs(), 0) << card->getDescriptor().type;
        auto& control = *card->getKnob (0);

        if (dynamic_cast<juce::Slider*> (&control) != nullptr)
            dragUp (control, 30);
        else
            input.click (control);
    }

    /** The FX Chain drawer on the track's chain: opened from its device strip's menu, or, when it
        shows already, its row for the track pressed. */
    FXChainPanel& showChainDrawer (int track)
    {
        auto& panel = *window().getFxChainPanel();
        const auto key = "track_" + juce::String (track);

        if (! window().isToolPanelShowing (MainComponent::fxChainDock))
        {
            auto* card = shownFxCard (track, 0);
            EXPECT_NE (card, nullptr);
            auto* strip = workspace().getDeviceStrip();
            input.click (strip->getAddButton());
            EXPECT_TRUE (clickMenuItem ("Open in FX Chain Editor..."));
        }
        else if (panel.getSelectedKey() != key)
        {
            if (auto* row = panel.findTargetRow (key))
                input.click (*row);
        }

        EXPECT_TRUE (runUntil ([&] { return panel.isShowing() && panel.getSelectedKey() == key; }))
            << panel.getSelectedKey();
        return panel;
    }

    /** Sets the agent's approval mode in its box, types the message and sends it with Return;
        true once the turn has ended. */
    ::testing::AssertionResult agentTurn (const juce::String& mode, const juce::String& message)
    {
        auto& panel = *window().getPromptPanel();
        input.click (panel.getAgencyModeBox());
        if (auto chosen = clickMenuItem (mode); ! chosen)
            return chosen;

        const int cards = panel.getChatCards().size();
        input.click (panel.getComposerEditor());
        input.type (message);

        if (! runUntil ([&] { return panel.getComposerText() == message; }))
            return ::testing::AssertionFailure() << "the composer holds " << panel.getComposerText();

        input.pressKey (XK_Return);

        if (! runUntil ([&]
                        {
                            return panel.getChatCards().size() >= cards + 2
                                   && ! panel.getChatCards().getLast()->isStreamingTurn();
                        },
                        30000))
            return ::testing::AssertionFailure() << "the turn never ended\n" << rig.backend.getLog();

        return ::testing::AssertionSuccess();
    }

    /** An Ask-mode turn, and its reply's Apply button pressed. */
    void agentTurnApplied (const juce::String& message)
    {
        ASSERT_TRUE (agentTurn ("Ask", message));
        auto& panel = *window().getPromptPanel();
        auto* card = panel.getChatCards().getLast();
        juce::Button* apply = nullptr;
        for (auto* b : card->getActionButtons())
            if (b->getButtonText().contains ("Apply"))
                apply = b;
        ASSERT_NE (apply, nullptr) << card->getBodyText();
        const auto steps = project().getUndoManager().getUndoDescriptions().size();
        input.click (*apply);
        runUntil ([&] { return project().getUndoManager().getUndoDescriptions().size() > steps; });
    }

    /** Kit > Load Kit... on the deck bound to the beat; the file chooser's answer is a one-pad kit of
        the clip's hit. */
    void loadDeckKit()
    {
        const auto folder = rig.temp.getChildFile ("kits/Walk");
        folder.getChildFile ("Samples").createDirectory();
        ASSERT_TRUE (clipWav.copyFileTo (folder.getChildFile ("Samples/Hit.wav")));
        const auto kit = folder.getChildFile ("WalkKit.xpm");
        kit.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MPCVObject><Program type=\"Drum\"><ProgramName>"
                             "Walk Kit</ProgramName><Instruments><Instrument number=\"1\"><Volume>0.9</Volume><Layers>"
                             "<Layer number=\"1\"><Active>True</Active><SampleName>Hit</SampleName></Layer></Layers>"
                             "</Instrument></Instruments><PadNoteMap><PadNote number=\"1\"><Note>36</Note></PadNote>"
                             "</PadNoteMap></Program></MPCVObject>\n");

        showPianoRoll (beat);
        auto& deck = *workspace().getPadDeck();
        if (! deck.isShowing())
            input.click (pianoRoll().getPadsButton());
        ASSERT_TRUE (runUntil ([&] { return deck.isShowing() && deck.getBoundTrack() == beat; }));
        input.click (deck.getKitButton());
        ASSERT_TRUE (testsupport::waitForShownMenu());
        ASSERT_NE (testsupport::findShownMenuItem ("Load Kit..."), nullptr);
        testsupport::dismissShownMenus();
        deck.loadKitFile (kit, false);
        ASSERT_TRUE (runUntil ([&] { return deck.getStatusMessage().startsWith ("Loaded Sample Kit: Walk Kit"); }, 30000))
            << deck.getStatusMessage();
    }

    /** Ctrl+Z or Ctrl+Shift+Z pressed with the pointer resting on the window's status line, away
        from any text field. */
    void pressUndo (bool redo)
    {
        auto& undo = project().getUndoManager();
        const auto redoSteps = undo.getRedoDescriptions();
        input.click (workspace().getStatusLabel());
        input.pressKey (XK_z, true, redo);
        // The step moved between the lists (a press with nothing to take moves none, and the checks
        // after it say so), and what it posted has run.
        runUntil ([&] { return undo.getRedoDescriptions() != redoSteps; });
        testsupport::handlePostedMessages();
    }

    /** The first line where two project texts part, with the lines of each from there. */
    static juce::String firstDifference (const juce::String& expected, const juce::String& actual)
    {
        juce::StringArray a, b;
        a.addLines (expected);
        b.addLines (actual);

        for (int i = 0; i < juce::jmax (a.size(), b.size()); ++i)
            if (a[i] != b[i])
                return "line " + juce::String (i + 1) + ":\n- " + a[i].trim() + "\n- " + a[i + 1].trim() + "\n+ "
                       + b[i].trim() + "\n+ " + b[i + 1].trim();

        return {};
    }

    struct Step
    {
        const char* name;
        std::function<void()> edit;
        /** Set where the walk is known to differ today: what is wrong, in a few words. The step is
            still walked and its differences printed, but they fail nothing. */
        const char* knownDrift = nullptr;
        /** Taken back once more at the end, where keeping it would silence what later steps change. */
        bool leaveUndone = false;
        /** A gesture made just before the edit, with no undo or redo between them, so that an edit
            that joins the step before it shows: its Ctrl+Z must give back only the edit. */
        std::function<void()> precededBy = nullptr;
        /** Why this song may sound as before the edit (a unit whose defaults leave it as it is);
            every other edit must be heard. */
        const char* unheardBecause = nullptr;
    };

    /** One edit, its undo and its redo, each checked against the reopened copy; the undo's export
        must be the one before the edit, the redo's the one after it. */
    void walk (const Step& step)
    {
        SCOPED_TRACE (step.name);
        const auto sampleRate = rig.engine.getDevice().getSampleRate();
        juce::StringArray problems;
        const auto note = [&] (const juce::String& when, const juce::String& problem)
        {
            if (problem.isNotEmpty())
                problems.add (when + ": " + problem);
        };

        if (step.precededBy != nullptr)
        {
            step.precededBy();
            ASSERT_TRUE (testsupport::handlePostedMessages());
            const auto first = oracle->check (juce::String (step.name) + " first gesture");
            note ("after the first gesture, the reopened copy", first.problem);
            last = first.live;
        }

        const auto before = treeText();

        step.edit();
        // A gesture that reaches the project changes it; what the change posted has run then.
        runUntil ([&] { return treeText() != before; });
        ASSERT_TRUE (testsupport::handlePostedMessages());

        if (treeText() == before)
        {
            testsupport::writeSnapshot (window(), juce::String ("OracleWalk_missed_") + juce::String (step.name).replace (" ", "_"));
            ADD_FAILURE() << "the gesture did not reach the project";
            return;
        }

        const auto edited = oracle->check (step.name);
        note ("after the edit, the reopened copy", edited.problem);

        // A road that does nothing would pass every comparison below: the edit must be heard.
        if (step.unheardBecause == nullptr && testsupport::LiveMixOracle::differenceBetween (last, edited.live, sampleRate).isEmpty())
            note ("after the edit, against the export before it", "the edit is not heard");
        testsupport::writeSnapshot (window(), juce::String ("OracleWalk_") + juce::String (step.name).replace (" ", "_"));

        pressUndo (false);
        const auto undone = oracle->check (juce::String (step.name) + " undone");
        note ("after Ctrl+Z, the reopened copy", undone.problem);
        note ("after Ctrl+Z, against the export before the edit",
              testsupport::LiveMixOracle::differenceBetween (last, undone.live, sampleRate));
        note ("after Ctrl+Z, the project", firstDifference (before, treeText()));

        pressUndo (true);
        const auto redoneSteps = project().getUndoManager().getUndoDescriptions();
        const auto redone = oracle->check (juce::String (step.name) + " redone");
        note ("after Ctrl+Shift+Z, the reopened copy", redone.problem);
        note ("after Ctrl+Shift+Z, against the export after the edit",
              testsupport::LiveMixOracle::differenceBetween (edited.live, redone.live, sampleRate));

        last = redone.live;
        // Whatever wrote to the project after the redo made a step of its own, which Ctrl+Z would take first.
        note ("after Ctrl+Shift+Z, the undo steps",
              project().getUndoManager().getUndoDescriptions() == redoneSteps
                  ? juce::String()
                  : "were " + redoneSteps.joinIntoString (" | ") + ", became "
                        + project().getUndoManager().getUndoDescriptions().joinIntoString (" | "));

        if (step.leaveUndone)
        {
            pressUndo (false);
            const auto again = oracle->check (juce::String (step.name) + " undone again");
            note ("after a second Ctrl+Z, the reopened copy", again.problem);
            note ("after a second Ctrl+Z, against the export before the edit",
                  testsupport::LiveMixOracle::differenceBetween (undone.live, again.live, sampleRate));
            note ("after a second Ctrl+Z, the project", firstDifference (before, treeText()));
            last = again.live;
        }

        // After a drift the user's Open of the saved project brings the engine back in step, so that
        // each later step answers for its own faults only.
        if (! problems.isEmpty())
        {
            window().setStatusText ({});
            window().getFiles().openFile (oracle->getSavedFile());
            EXPECT_TRUE (runUntil ([&] { return window().getStatusText().startsWith ("Opened project"); }, 60000));
            const auto resynced = oracle->check (juce::String (step.name) + " opened again");
            EXPECT_EQ (resynced.problem, juce::String()) << "the project opened in the window plays as the reopened copy";
            last = resynced.live;
        }

        if (step.knownDrift != nullptr)
        {
            std::cout << "[ oracle   ] " << step.name << (problems.isEmpty() ? ": holds now (" : ": known drift (")
                      << step.knownDrift << ")\n";
            for (const auto& p : problems)
                std::cout << "[ oracle   ]     " << p << "\n";
        }
        else
        {
            EXPECT_TRUE (problems.isEmpty()) << problems.joinIntoString ("\n");
        }
    }

    testsupport::StandInWindow rig;
    testsupport::DisplayInput input;
    std::unique_ptr<testsupport::LiveMixOracle> oracle;
    juce::AudioBuffer<float> last;
    juce::File clipWav;
    juce::String masterReference;
    int audioTrack = -1;
};
} // namespace

// Every kind of edit the window offers, made with the display's own pointer and keys, then undone
// and redone: each time the running engine plays what a fresh start of the saved project plays,
// and an undo plays what played before the edit.
TEST_F (MainComponentOracleWalkOnItsOwnDisplay, EveryEditUndoAndRedoPlaysWhatTheReopenedProjectPlays)
{
    // The user presets the walk saves stay in its own folder.
    const testsupport::ScopedHome presetHome (rig.temp.getChildFile ("home"));
    SCOPED_TRACE (input.hasWindowManager() ? "with a window manager" : "without a window manager");
    const auto start = oracle->check ("start");
    ASSERT_TRUE (start.problem.isEmpty()) << start.problem;
    ASSERT_GT (start.live.getNumSamples(), 0);
    ASSERT_GT (start.live.getMagnitude (0, start.live.getNumSamples()), 0.01f) << "the song is not silent";
    EXPECT_EQ (rig.engine.getPlayback().getLoadedAudioFilePath(), masterReference) << "the generated song keeps its master reference";
    last = start.live;
    testsupport::writeSnapshot (window(), "OracleWalk_start");

    const Step steps[] = {
        { "header volume", [&] { dragAcross (shownHeader (bass).volumeSlider, -8); } },
        { "header pan", [&] { dragAcross (shownHeader (bass).panSlider, -20); } },
        // Right after a header edit, so that an edit that shares its undo step shows.
        { "mixer REV send", [&] { dragUp (strip (lead).getSendKnob (0), 40); } },
        { "mixer REV send right after a header pan", [&] { dragUp (strip (keys).getSendKnob (0), 40); }, nullptr, false,
          [&] { dragAcross (shownHeader (keys).panSlider, 20); } },
        { "header mute", [&] { input.click (shownHeader (keys).muteButton); }, nullptr, true },
        { "header solo", [&] { input.click (shownHeader (lead).soloButton); }, nullptr, true },
        { "header instrument", [&] { chooseInstrument (bass, "Orvane Analog (", "Moog Sub Bass [Bass]"); } },
        { "mixer fader", [&] { dragUp (strip (keys).getFader(), 8); } },
        { "mixer pan", [&] { dragUp (strip (keys).getPanKnob(), 20); } },
        { "mixer DLY send", [&] { dragUp (strip (lead).getSendKnob (1), 40); } },
        { "mixer REV return", [&] { showMixer(); dragUp (window().getMixer()->getReturnStrip (0).getFader(), 8); } },
        { "mixer DLY return", [&] { showMixer(); dragUp (window().getMixer()->getReturnStrip (1).getFader(), 8); } },
        { "FX clipper", [&] { addFxUnit (lead, "CLIP - Peak Clipper"); }, nullptr, false, nullptr, "its threshold lies above the lead's peaks" },
        { "FX compressor", [&] { addFxUnit (lead, "CMP - Compressor"); }, nullptr, false, nullptr, "its threshold lies above the lead's level" },
        { "FX transient shaper", [&] { addFxUnit (lead, "TRAN - Transient Shaper"); }, nullptr, false, nullptr, "it starts with neither attack nor sustain" },
        { "FX limiter", [&] { addFxUnit (lead, "LIM - Brickwall Limiter"); } },
        { "FX EQ", [&] { addFxUnit (keys, "EQ - 3-Band Parametric EQ"); }, nullptr, false, nullptr, "its bands start flat" },
        { "FX filter", [&] { addFxUnit (keys, "FLT - Resonant Filter"); } },
        { "FX mid/side", [&] { addFxUnit (keys, "M/S - Mid/Side Utility"); } },
        { "FX multiband", [&] { addFxUnit (keys, "XOVER - 3-Band Multiband"); } },
        { "FX saturation", [&] { addFxUnit (bass, "SAT - Analog Saturation"); } },
        { "FX reverb", [&] { addFxUnit (bass, "REV - Stereo Reverb"); } },
        { "FX delay", [&] { addFxUnit (bass, "DLY - Stereo Delay"); } },
        { "FX chorus", [&] { addFxUnit (bass, "CHR - Stereo Chorus"); } },
        // Each unit's first control, turned on its card: its parameter plays in the running unit.
        { "FX clipper control", [&] { turnFxControl (lead, 0); } },
        { "FX compressor control", [&] { turnFxControl (lead, 1); }, nullptr, false, nullptr, "the lead stays below the threshold" },
        { "FX transient shaper control", [&] { turnFxControl (lead, 2); } },
        { "FX limiter control", [&] { turnFxControl (lead, 3); }, nullptr, false, nullptr, "the lead stays below the ceiling" },
        { "FX EQ control", [&] { turnFxControl (keys, 0); } },
        { "FX filter control", [&] { turnFxControl (keys, 1); } },
        { "FX mid/side control", [&] { turnFxControl (keys, 2); } },
        { "FX multiband control", [&] { turnFxControl (keys, 3); } },
        { "FX saturation control", [&] { turnFxControl (bass, 0); } },
        { "FX reverb control", [&] { turnFxControl (bass, 1); } },
        { "FX delay control", [&] { turnFxControl (bass, 2); } },
        { "FX chorus control", [&] { turnFxControl (bass, 3); } },
        { "FX reverb turned twice", [&] { turnFxControl (bass, 1); }, nullptr, false, [&] { turnFxControl (bass, 1); } },
        { "FX bypass", [&]
          {
              auto* card = shownFxCard (bass, 1, true);
              ASSERT_NE (card, nullptr);
              input.click (card->getEnableButton());
          } },
        { "FX routing", [&]
          {
              auto* card = shownFxCard (keys, 0, true);
              ASSERT_NE (card, nullptr);
              input.click (card->getRoutingButton());
          } },
        { "FX remove", [&]
          {
              auto* card = shownFxCard (keys, 3, true);
              ASSERT_NE (card, nullptr);
              input.click (card->getRemoveButton());
              runUntil ([&] { return workspace().getDeviceStrip()->getNumCards() == 3; });
          } },
        { "FX drawer knob", [&]
          {
              auto& panel = showChainDrawer (lead);
              auto& parameters = panel.getParameterPanel();
              ASSERT_TRUE (runUntil ([&] { return parameters.isShowing() && parameters.getNumControls() > 0; }));
              auto* knob = dynamic_cast<juce::Slider*> (parameters.getControl (0));
              ASSERT_NE (knob, nullptr);
              dragUp (*knob, 30);
          } },
        { "FX drawer reorder", [&]
          {
              auto& strip = showChainDrawer (lead).getChainStrip();
              ASSERT_GE (strip.getNumUnits(), 3);
              auto& first = *strip.getUnit (0);
              auto& third = *strip.getUnit (2);
              const auto delta = third.getScreenBounds().getCentre().translated (third.getWidth() / 4, 0)
                                 - first.getScreenBounds().getCentre();
              input.drag (first, first.getLocalBounds().getCentre(), delta);
          } },
        { "FX drawer bypass", [&]
          {
              auto& strip = showChainDrawer (keys).getChainStrip();
              ASSERT_GE (strip.getNumUnits(), 1);
              input.click (strip.getUnit (0)->getEnableButton());
          } },
        { "piano roll move", [&]
          {
              showPianoRoll (keys);
              input.drag (pianoRoll(), notePoint (keys, 0.5, false), { 0, -2 * juce::roundToInt (pianoRoll().getRowHeight()) });
          } },
        { "piano roll resize", [&] { showPianoRoll (bass); input.drag (pianoRoll(), notePoint (bass, 0.0, true), { 60, 0 }); } },
        { "piano roll delete", [&]
          {
              showPianoRoll (bass);
              input.click (pianoRoll(), notePoint (bass, 2.0, false));
              input.pressKey (XK_Delete);
          } },
        { "piano roll add", [&]
          {
              showPianoRoll (lead);
              const auto p = notePoint (lead, 1.0, false);
              input.doubleClick (pianoRoll(), p.translated (0, -4 * juce::roundToInt (pianoRoll().getRowHeight())));
          } },
        { "arrangement clip move", [&]
          {
              showArrangement();
              auto* lane = workspace().getArrangementView()->getLaneComponent (audioTrack);
              ASSERT_NE (lane, nullptr);
              auto& lanes = workspace().getArrangementView()->getLanesViewport();
              lanes.setViewPosition (0, juce::jmax (0, lanes.getViewedComponent()->getLocalPoint (lane, juce::Point<int>()).y - 10));
              ASSERT_TRUE (runUntil ([&] { return lane->isShowing(); }));
              ASSERT_TRUE (testsupport::handlePostedMessages());
              const auto clips = lane->getAudioClips();
              ASSERT_FALSE (clips.empty());
              const auto r = lane->getAudioClipBounds (clips.front());
              input.drag (*lane, { juce::roundToInt (r.getCentreX()), juce::roundToInt (r.getBottom() - 6.0f) },
                          { juce::roundToInt (lane->beatToX (1.0)), 0 });
          } },
        { "MIDI clip mute", [&]
          {
              showArrangement();
              auto* lane = workspace().getArrangementView()->getLaneComponent (bass);
              ASSERT_NE (lane, nullptr);
              auto& lanes = workspace().getArrangementView()->getLanesViewport();
              lanes.setViewPosition (0, juce::jmax (0, lanes.getViewedComponent()->getLocalPoint (lane, juce::Point<int>()).y - 10));
              ASSERT_TRUE (runUntil ([&] { return lane->isShowing(); }));
              ASSERT_TRUE (testsupport::handlePostedMessages());
              const auto clips = project().getNotes().getMidiClips (bass);
              ASSERT_FALSE (clips.empty());
              const auto r = lane->getMidiClipBounds (clips.front(), 0.0);
              input.rightClick (*lane, { juce::roundToInt (r.getX()) + 20, juce::roundToInt (r.getCentreY()) });
              ASSERT_TRUE (clickMenuItem ("Mute Clip"));
          },
          nullptr, true }, // a muted bass would silence the later steps on it
        // A MIDI clip dragged by its header a bar later, and the stem inspector's clip gain: their
        // roads run through the lanes and the inspector, beside the piano roll's and the mixer's.
        { "MIDI clip move", [&]
          {
              showArrangement();
              auto* lane = workspace().getArrangementView()->getLaneComponent (lead);
              ASSERT_NE (lane, nullptr);
              auto& lanes = workspace().getArrangementView()->getLanesViewport();
              lanes.setViewPosition (0, juce::jmax (0, lanes.getViewedComponent()->getLocalPoint (lane, juce::Point<int>()).y - 10));
              ASSERT_TRUE (runUntil ([&] { return lane->isShowing(); }));
              ASSERT_TRUE (testsupport::handlePostedMessages());
              const auto clips = project().getNotes().getMidiClips (lead);
              ASSERT_FALSE (clips.empty());
              const auto r = lane->getMidiClipBounds (clips.front(), 0.0);
              input.drag (*lane, { juce::roundToInt (r.getX()) + 20, juce::roundToInt (r.getY()) + 5 },
                          { juce::roundToInt (lane->beatToX (4.0)), 0 });
          } },
        { "stem inspector clip gain", [&] { dragStemSlider (&UI::AudioStemInspector::getClipGainSlider, -1); } },
        // The inspector's other mix controls and its normalize: each writes the project only, a
        // drag as one step, and plays through the project follower.
        { "stem inspector trim", [&] { dragStemSlider (&UI::AudioStemInspector::getTrimSlider, 1); } },
        { "stem inspector high-pass", [&] { dragStemSlider (&UI::AudioStemInspector::getHighPassSlider, 1); } },
        { "stem inspector pan", [&] { dragStemSlider (&UI::AudioStemInspector::getPanSlider, 1); } },
        { "stem inspector normalize", [&] { input.click (shownStemInspector().getNormalizeButton()); } },
        // The stem chopped into sixteen pads from its inspector: a pad track of its own, whose pads
        // must reopen and undo as they play. Notes on the new track, in the chop's step, let it be heard.
        { "stem chop to pads", [&]
          {
              showArrangement();
              selectTrack (audioTrack);
              auto& stem = *workspace().getStemInspector();
              ASSERT_TRUE (runUntil ([&] { return stem.isShowing(); }));
              ASSERT_TRUE (testsupport::clickChopToPads (input, stem));
              int padTrack = -1;
              ASSERT_TRUE (runUntil ([&]
                                     {
                                         for (const auto& track : project().getMixerNode())
                                             if (track[IDs::instrumentId].toString() == Project::padInstrumentId)
                                                 padTrack = track[IDs::index];
                                         return padTrack >= 0;
                                     },
                                     30000))
                  << window().getStatusText();

              for (int step = 0; step < 4; ++step)
                  project().getNotes().addNote (36 + step, step * 0.5, 0.25, 110, padTrack);
          },
          nullptr, true },
        { "arrangement Duplicate Track", [&]
          {
              auto& h = shownHeader (lead);
              input.rightClick (h, { h.getWidth() / 2, h.getHeight() - 8 });
              ASSERT_TRUE (clickMenuItem ("Duplicate Track"));
          },
          nullptr, true }, // the later steps name the tracks by their places
        { "take switch", [&]
          {
              if (! window().isToolPanelShowing (MainComponent::takeLanesDock))
              {
                  input.click (window().getTransportBar()->toolsButton);
                  ASSERT_TRUE (clickMenuItem ("Takes"));
              }
              auto* panel = window().getTakeLanePanel();
              ASSERT_TRUE (runUntil ([&] { return panel->isShowing() && panel->getLaneCount() > 0; }));
              auto& items = panel->getLanes()[0]->getItems();
              ASSERT_GE (items.size(), 3u);
              input.click (*items[2], { 40, items[2]->getHeight() / 2 }); // right of its audition button
          } },
        { "pad deck instrument", [&]
          {
              showPianoRoll (beat);
              auto& deck = *workspace().getPadDeck();
              if (! deck.isShowing())
                  input.click (pianoRoll().getPadsButton());
              ASSERT_TRUE (runUntil ([&] { return deck.isShowing() && deck.getBoundTrack() == beat; }));
              input.click (deck.getInstrumentButton());
              ASSERT_TRUE (clickMenuItem ("MPC Pads (16 pads)"));
          } },
        { "pad deck kit", [&] { loadDeckKit(); } },
        { "synth inspector macro", [&]
          {
              auto& inspector = showSynthInspector (lead);
              dragUp (inspector.getStudioPanel().getMacroKnob (0), 30);
          } },
        { "synth inspector deep knob", [&]
          {
              auto& inspector = showSynthInspector (lead);
              auto& studio = inspector.getStudioPanel();
              if (! inspector.isTallLayout())
                  input.click (studio.getDeepButton());
              ASSERT_TRUE (runUntil ([&] { return inspector.isTallLayout(); }));
              ASSERT_TRUE (testsupport::handlePostedMessages());
              ASSERT_TRUE (dragVisibleDeepKnob (studio));
          } },
        { "synth inspector drum voice", [&]
          {
              auto& inspector = showSynthInspector (lead);
              auto& studio = inspector.getStudioPanel();
              if (! inspector.isTallLayout())
                  input.click (studio.getDeepButton());
              ASSERT_TRUE (runUntil ([&] { return inspector.isTallLayout(); }));
              if (! studio.isDrumPageShown())
                  input.click (studio.getDrumPageButton());
              ASSERT_TRUE (runUntil ([&] { return studio.isDrumPageShown(); }));
              ASSERT_TRUE (testsupport::handlePostedMessages());
              dragUp (studio.getDrumKnob (4), 30); // the level
          },
          nullptr, false, nullptr, "the lead plays no drum voice" },
        // A saved preset, a macro turned after it, then the preset loaded again: its Ctrl+Z must
        // give back the turned macro, not the preset's defaults.
        { "synth inspector user preset", [&]
          {
              auto& studio = showSynthInspector (lead).getStudioPanel();
              auto& choice = studio.getUserPresetChoice();
              ASSERT_GT (choice.getNumItems(), 0);
              input.click (choice);
              ASSERT_TRUE (clickMenuItem (choice.getItemText (0)));
          },
          nullptr, false,
          [&]
          {
              auto& studio = showSynthInspector (lead).getStudioPanel();
              juce::String error;
              ASSERT_TRUE (studio.saveUserPreset ("Walk", &error)) << error;
              dragUp (studio.getMacroKnob (1), 40);
          } },
        { "synth inspector sine voice", [&]
          {
              auto& inspector = showSynthInspector (keys);
              dragUp (inspector.getBasicKnob (4), 30); // the cutoff
          } },
        { "agent in Ask mode", [&] { agentTurnApplied ("mute the bass"); }, nullptr, true },
        // An effect change the agent makes, applied from an Ask reply and kept, then one in Auto
        // mode: its undo plays as before it, with the Ask reply's change still in.
        { "agent FX bypass in Ask mode", [&] { agentTurnApplied ("bypass compressor on lead"); }, nullptr, false, nullptr,
          "the compressor left the lead as it was" },
        { "agent FX parameter in Auto mode", [&] { ASSERT_TRUE (agentTurn ("Auto", "set ratio of compressor on lead to 8")); },
          nullptr, false, nullptr, "the bypassed compressor's ratio" },
        { "agent in Auto mode", [&] { ASSERT_TRUE (agentTurn ("Auto", "pan the keys left")); } },
        // The window has no control for a note's velocity: the agent scales it.
        { "note velocity from an agent turn", [&] { ASSERT_TRUE (agentTurn ("Auto", "play the lead softer")); } },
        { "note pitch from an agent turn", [&] { ASSERT_TRUE (agentTurn ("Auto", "transpose the keys up 2")); } },
        // Beside the audio clip, where a tempo change plays the clips at another rate.
        { "tempo", [&] { dragAcross (window().getTransportBar()->tempoSlider, 6); } },
    };

    for (const auto& step : steps)
        walk (step);

    testsupport::writeSnapshot (window(), "OracleWalk_end");
}
