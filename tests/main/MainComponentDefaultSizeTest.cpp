/*
 * Measures whether the window's parts fit and their texts are drawn whole. Each round builds a
 * fresh DefaultSizeWindow, acts on it through clicks, menus or direct calls, waits until the
 * layout has settled, and then compares component bounds and drawn text. The first four tests run
 * at both entries of windowSizes, the last one at 900 by 550. Snapshots of the window are written
 * along the way for viewing by eye.
 */
#include "main/MainComponent.h"

#include "app/AppLookAndFeel.h"
#include "engine/AudioEngine.h"
#include "engine/EngineTestSupport.h"
#include "main/MainComponentTestSupport.h"
#include "project/ProjectState.h"
#include "support/ShownMenus.h"
#include "support/PostedMessages.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/arrangement/TrackHeaderComponent.h"
#include "ui/arrangement/TrackListComponent.h"
#include "ui/inspectors/OrvaneSynthInspector.h"
#include "ui/inspectors/SynthStudioPanel.h"
#include "ui/mixer/ChannelStrip.h"
#include "ui/mixer/MixerComponent.h"
#include "ui/pianoroll/PianoRollComponent.h"
#include "ui/prompt/ChatCards.h"
#include "ui/window/FloatingToolWindow.h"
#include "ui/workspace/VisualizationPanel.h"

#include <gtest/gtest.h>

using testsupport::drawnText;
using testsupport::drawsWhole;
using testsupport::runUntil;
using testsupport::UserInput;

namespace
{
// The item must lead to an instrument with the full studio layout, since the preset test waits for
// the inspector to leave its basic one.
constexpr int analogPresetItem = 1001000;
constexpr int pianoRollView = 1;

/** The real window with the application's look, offline, on a headless engine. */
struct DefaultSizeWindow
{
    explicit DefaultSizeWindow (juce::Point<int> size)
    {
        // The look is installed before the window is built, so components that take measures from
        // it while being constructed already get the application's values.
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
        enginetest::prepareHeadless (engine);
        window = std::make_unique<MainComponent> (appState, engine, testsupport::offlineBackend (temp.getFolder()));
        window->setSize (size.x, size.y);
        UserInput::showOnDesktop (*window);
        // The layout the resize posted has run.
        testsupport::handlePostedMessages();
    }

    // JUCE keeps only a pointer to the default look. The window goes first because its components
    // still use that look, then the default is reset so that nothing points at the `look` member
    // once it is destroyed.
    ~DefaultSizeWindow()
    {
        window.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    VisualizationPanel& workspace() { return *window->getWorkspace(); }

    // The track must exist and have a header, as the pointer is dereferenced unchecked. A header
    // may be replaced when the track list is rebuilt, so ask again after changing tracks.
    UI::TrackHeaderComponent& header (int track)
    {
        return *workspace().getArrangementView()->getTrackList().getTrackHeader (track);
    }

    // First member, hence destroyed last, after everything that could draw with it.
    AppLookAndFeel look;
    testsupport::TempFolder temp;
    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    std::unique_ptr<MainComponent> window;
};

// Used in traces and snapshot names: { 1100, 700 } becomes "1100x700".
juce::String sizeName (juce::Point<int> size) { return juce::String (size.x) + "x" + juce::String (size.y); }

const juce::Point<int> windowSizes[] = { { 1100, 700 }, { 1920, 1080 } };
} // namespace

// After a song (its card under the tabs) the docked mixer leaves the piano roll room to edit in, and
// every strip still shows its name, with four tracks and with more than the drawer shows at once.
TEST (MainComponentDefaultSize, ThePianoRollKeepsItsRoomBesideTheDockedMixerAndEveryStripShowsItsName)
{
    for (const auto size : windowSizes)
    {
        // A fresh project brings four tracks of its own, so the two rounds show 4 and 8 strips.
        for (const int extraTracks : { 0, 4 })
        {
            const auto name = "MainComponentDefaultSize_roll_beside_mixer_" + sizeName (size) + "_"
                              + juce::String (4 + extraTracks) + "_tracks";
            SCOPED_TRACE (name.toStdString());
            DefaultSizeWindow fixture (size);
            auto& window = *fixture.window;
            auto& workspace = fixture.workspace();

            for (int i = 0; i < extraTracks; ++i)
            {
                auto& project = fixture.appState.getProjectState();

                // Four extra tracks come out as the audio track "Vocal" and the MIDI tracks "Extra
                // 1" to "Extra 3", so both kinds are measured.
                if (i == 0)
                    project.getTracks().addAudioTrack ("Vocal", false);
                else
                    project.getTracks().addMidiTrack ("Extra " + juce::String (i), {}, false);
            }

            // Puts up the card that takes height from the view below it; without it the roll would
            // be measured with more room than it has after a song.
            workspace.showLastGeneration ("Backend", fixture.temp.getChildFile ("song.wav").getFullPathName(),
                                          "Orvane Music Engine", "complete", "Analysis: passed");
            ASSERT_TRUE (testsupport::chooseFromMenuOf (window.getTransportBar()->toolsButton, "Mixer"));
            auto* mixer = window.getMixer();
            // The strips are fetched by index further down, so a pending rebuild has to finish
            // first; otherwise the count or the strips themselves could still change.
            ASSERT_TRUE (runUntil ([&] { return mixer->isShowing() && ! mixer->isRebuildPending()
                                                && mixer->getStripCount() == 4 + extraTracks; }));
            UserInput::click (workspace.getViewTab (pianoRollView));
            auto* roll = workspace.getPianoRoll();
            ASSERT_TRUE (runUntil ([&] { return roll->isShowing(); }));
            // Opening the drawer and switching the view can leave layout work in the message
            // queue; it has to run before any height is read.
            ASSERT_TRUE (testsupport::handlePostedMessages());
            testsupport::writeSnapshot (window, name);

            EXPECT_TRUE (workspace.isLastGenerationShown());
            EXPECT_GE (roll->getHeight(), 200);
            EXPECT_GE (roll->getNoteArea().getHeight(), 140) << roll->getNoteArea().toString();

            // Screen coordinates are used throughout, because the labels, the viewport and the
            // drawer have different parents and their local bounds can't be compared.
            const auto drawer = mixer->getScreenBounds();
            const auto seen = mixer->getViewport().getScreenBounds();

            for (int i = 0; i < mixer->getStripCount(); ++i)
            {
                auto& strip = *mixer->getStrip (i);
                auto& label = strip.getNameLabel();
                const auto where = label.getScreenBounds();
                SCOPED_TRACE (label.getText().toStdString());

                // A strip past the drawer's right edge scrolls into view; its name stays in the drawer's height.
                EXPECT_GE (where.getY(), seen.getY());
                EXPECT_LE (where.getBottom(), seen.getBottom());
                EXPECT_LE (where.getBottom(), drawer.getBottom());
                // Spaces are taken out of the expected name to match what drawnText returns:
                // "Extra 1" is compared as "Extra1". A shortened name would differ.
                EXPECT_EQ (drawnText (label), label.getText().removeCharacters (" "));
                EXPECT_GE (strip.getFader().getHeight(), 30);
            }

            // Joining the list into one string makes a failure print the very buttons whose text
            // was cut.
            EXPECT_EQ (testsupport::cutButtonTexts (*mixer).joinIntoString (", "), "");

            // Unlike the track strips, the two return strips must have their names inside the
            // drawer in width as well as in height, with no scrolling allowed for.
            for (auto* label : { &mixer->getReturnStrip (0).getNameLabel(), &mixer->getReturnStrip (1).getNameLabel() })
                EXPECT_TRUE (drawer.contains (label->getScreenBounds())) << label->getText();
        }
    }
}

// Showing the exclusion field moves none of the option rows under the pointer that toggled it.
TEST (MainComponentDefaultSize, TheExcludeFieldOpensWithoutMovingTheOptionRows)
{
    for (const auto size : windowSizes)
    {
        SCOPED_TRACE (sizeName (size).toStdString());
        DefaultSizeWindow fixture (size);
        auto& panel = *fixture.window->getPromptPanel();
        auto& exclude = panel.getExclude().getButton();
        auto& field = panel.getExclude().getEditor();
        // These are the controls that must stay put. The chat area is left out on purpose, since
        // it is the one that gives up height.
        juce::Component* const rowControls[] = { &exclude, &panel.getHistoryButton(), &panel.getAnalyzeButton(),
                                                 &panel.getDurationControls(), &panel.getTakesControls(),
                                                 &panel.getComposerEditor(), &panel.getGenerateButton() };
        // Flattens all bounds into one string, so a single comparison catches a move or a resize
        // of any control and a failure prints both layouts.
        const auto places = [&]
        {
            juce::StringArray bounds;

            for (auto* c : rowControls)
                bounds.add (c->getBounds().toString());

            return bounds.joinIntoString ("; ");
        };

        // The button toggles, so the field has to start hidden for the first click to show it and
        // the second to hide it.
        ASSERT_FALSE (field.isVisible());
        const auto before = places();
        // Taken before the click as the baseline for both states: a chat of 300 px must become 272
        // with the field shown and 300 again afterwards.
        const auto chatHeight = panel.getChatCards().getViewport().getHeight();

        UserInput::click (exclude);
        ASSERT_TRUE (runUntil ([&] { return field.isShowing(); }));
        testsupport::writeSnapshot (*fixture.window, "MainComponentDefaultSize_exclude_shown_" + sizeName (size));
        EXPECT_EQ (places(), before);
        EXPECT_EQ (panel.getChatCards().getViewport().getHeight(), chatHeight - 28) << "the chat gives the field its room";

        // Looks for anything the field would cover or lie under. Hidden and empty children take no
        // room and are skipped; the others share the panel's coordinates, so their bounds can be
        // compared directly.
        for (auto* c : panel.getChildren())
        {
            if (c != &field && c->isVisible() && ! c->getBounds().isEmpty())
            {
                EXPECT_FALSE (c->getBounds().intersects (field.getBounds()))
                    << c->getName() << " " << c->getBounds().toString() << " under " << field.getBounds().toString();
            }
        }

        UserInput::click (exclude);
        ASSERT_TRUE (runUntil ([&] { return ! field.isVisible(); }));
        // Closing must restore the first layout exactly, so that repeated toggling can't make the
        // rows drift.
        EXPECT_EQ (places(), before);
        EXPECT_EQ (panel.getChatCards().getViewport().getHeight(), chatHeight);
    }
}

// Each built-in preset chosen in the synth studio reads whole in its box, beside the box of the user's
// presets, docked under the arrangement, under the piano roll and in the studio's own window.
TEST (MainComponentDefaultSize, TheSynthStudiosPresetChoicesShowTheirNamesWhole)
{
    for (const auto size : windowSizes)
    {
        SCOPED_TRACE (sizeName (size).toStdString());
        DefaultSizeWindow fixture (size);
        auto& workspace = fixture.workspace();
        auto& header = fixture.header (0);
        ASSERT_TRUE (testsupport::chooseInstrument (header, analogPresetItem));
        ASSERT_TRUE (runUntil ([&] { return header.synthControlsButton.isShowing(); }));
        UserInput::click (header.synthControlsButton);
        auto* inspector = workspace.getSynthInspector();
        // The studio's controls are only measured in the full layout, so the inspector must be
        // showing and out of its basic one.
        ASSERT_TRUE (runUntil ([&] { return inspector->isShowing() && ! inspector->isBasicLayout(); }));
        auto& studio = inspector->getStudioPanel();
        auto& presets = studio.getPresetChoice();

        // Runs once for each place the studio can be in. It captures the inspector, studio and
        // preset box by reference or pointer, so all three places are checked on the same
        // components.
        const auto everyPresetReadsWhole = [&] (const juce::String& place)
        {
            SCOPED_TRACE (place.toStdString());
            // Counts the presets really examined. Without it, an empty box or one where each item
            // is skipped would pass.
            int checked = 0;

            for (int i = 0; i < presets.getNumItems(); ++i)
            {
                const auto id = presets.getItemId (i);

                // Leaves out entries without a positive id, which can't be selected like a preset,
                // and those named as a default voice.
                if (id <= 0 || presets.getItemText (i).startsWith ("Default Voice"))
                    continue;

                presets.setSelectedId (id, juce::sendNotificationSync);
                const auto text = presets.getItemText (i);
                // Choosing a preset may rebuild the inspector, so the box must show the new name
                // and the full layout must be back before widths are judged.
                EXPECT_TRUE (runUntil ([&] { return presets.getText() == text && ! inspector->isBasicLayout(); }))
                    << text;
                EXPECT_TRUE (drawsWhole (presets)) << text << " drawn as " << presets.getWidth() << " px";
                EXPECT_TRUE (drawsWhole (studio.getUserPresetChoice()))
                    << text << ": " << studio.getUserPresetChoice().getWidth() << " px for the user's presets";
                // Maps the studio's area into the inspector's coordinates; a studio wider or
                // taller than its host would stick out and fail.
                EXPECT_TRUE (inspector->getLocalBounds().contains (
                    inspector->getLocalArea (&studio, studio.getLocalBounds())));
                ++checked;
            }

            EXPECT_GE (checked, 20);
            // Ends each pass on the same item, so the snapshot and the next place don't depend on
            // which preset came last in the list.
            presets.setSelectedId (presets.getItemId (2), juce::sendNotificationSync);
            EXPECT_TRUE (runUntil ([&] { return presets.getText() == presets.getItemText (2); }));
        };

        everyPresetReadsWhole ("docked under the arrangement");
        testsupport::writeSnapshot (*fixture.window, "MainComponentDefaultSize_synth_studio_" + sizeName (size));

        UserInput::click (workspace.getViewTab (pianoRollView));
        // The inspector has to remain docked when the view changes; measuring while it is hidden
        // would say nothing about this place.
        ASSERT_TRUE (runUntil ([&] { return workspace.getPianoRoll()->isShowing() && inspector->isShowing(); }));
        everyPresetReadsWhole ("docked under the piano roll");
        testsupport::writeSnapshot (*fixture.window, "MainComponentDefaultSize_synth_studio_roll_" + sizeName (size));

        UserInput::click (inspector->getPopOutButton());
        // The window pointer is part of the wait because the snapshot below dereferences it.
        ASSERT_TRUE (runUntil ([&] { return inspector->isPoppedOut() && workspace.getSynthWindow() != nullptr
                                            && inspector->isShowing(); }));
        ASSERT_TRUE (testsupport::handlePostedMessages());
        everyPresetReadsWhole ("in its own window");
        testsupport::writeSnapshot (*workspace.getSynthWindow(),
                                    "MainComponentDefaultSize_synth_studio_window_" + sizeName (size));
    }
}

// The transport bar's save button and its status show their texts whole at both sizes: no wrap, no
// ellipsis, and the whole status in its tooltip.
TEST (MainComponentDefaultSize, TheTransportBarShowsItsSaveButtonAndStatusWhole)
{
    const juce::String status = "Imported 'stem.wav' onto new Audio Track (project preserved)";
    // Not a record-arm text: the bar puts "Ready" over one of those when a transport notice finds
    // nothing armed, and the window's first notices may come after the text is set.
    const juce::String regenerated = "Regenerated section loaded in Live Mix mode (click Master WAV to A/B)";

    // Two sizes and two texts make four rounds, each with its own window, so no status or save
    // state carries over.
    for (const auto size : windowSizes)
    {
        for (const auto& text : { status, regenerated })
        {
            const auto name = "MainComponentDefaultSize_transport_texts_" + sizeName (size);
            SCOPED_TRACE (name.toStdString() + " " + text.toStdString());
            DefaultSizeWindow fixture (size);
            auto& window = *fixture.window;
            auto& transport = *window.getTransportBar();
            fixture.appState.getProjectState().getTracks().addMidiTrack ("Extra", {}, false);
            // The change must have reached the AppState first; a late update could otherwise alter
            // the button after it is set by hand below.
            ASSERT_TRUE (runUntil ([&] { return fixture.appState.hasUnsavedChanges(); }));
            transport.updateSaveButton (true);
            // Set after the track was added and the save button updated, so that the status under
            // test is the last one written.
            transport.setStatusMessage (text, juce::Colours::lightgreen);
            ASSERT_TRUE (testsupport::handlePostedMessages());
            testsupport::writeSnapshot (window, name);

            juce::TextButton* save = nullptr;
            juce::Label* shown = nullptr;

            // The button and the label are found by their text among the bar's children. getText
            // returns the full string even when it is drawn shortened, so finding them proves
            // nothing about fit; the checks below do that.
            for (auto* child : transport.getChildren())
            {
                if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == "Save As*")
                    save = b;
                if (auto* l = dynamic_cast<juce::Label*> (child); l != nullptr && l->getText() == text)
                    shown = l;
            }

            ASSERT_NE (save, nullptr);
            ASSERT_NE (shown, nullptr) << "the status line reads: " << transport.getStatusTooltip();
            // Covers the buttons of the whole bar, so a long status can't get its room by
            // squeezing another button's text.
            EXPECT_EQ (testsupport::cutButtonTexts (transport).joinIntoString (", "), "");
            EXPECT_TRUE (drawsWhole (*shown)) << drawnText (*shown) << " in " << shown->getBounds().toString();
            // Only the beginning is compared, which lets the tooltip carry more than the status
            // itself.
            EXPECT_TRUE (transport.getStatusTooltip().startsWith (text));
            EXPECT_TRUE (transport.getLocalBounds().contains (shown->getBounds()));
        }
    }
}

// At the smallest size the window allows, the Arrange view still shows tracks: the first track's
// header is whole in view and the lanes have a visible row, in the fresh project and after a song (its card under
// the tabs, an audio track beside the MIDI ones).
TEST (MainComponentDefaultSize, TheArrangeViewShowsTracksAtTheSmallestSize)
{
    for (const bool afterASong : { false, true })
    {
        SCOPED_TRACE (afterASong ? "after a song" : "fresh");
        DefaultSizeWindow w ({ 900, 550 });
        auto& workspace = w.workspace();
        auto& arrangement = *workspace.getArrangementView();
        // Selects the Arrange view explicitly, so the result doesn't rest on which view a new
        // window starts in.
        workspace.setViewMode (0);

        if (afterASong)
        {
            // The extra track and the card are the two things that take room from this view after
            // a song.
            w.appState.getProjectState().getTracks().addAudioTrack ("Vocal", false);
            workspace.showLastGeneration ("Backend", w.temp.getChildFile ("song.wav").getFullPathName(),
                                          "Orvane Music Engine", "complete", "Analysis: passed");
        }

        // Height of the part of a component that lies inside a viewport. A header from y 300 to
        // 380 in a port from 320 to 500 shows 60 of its 80 px, which is too little here. A
        // component that isn't showing, or has no overlap, gives 0.
        const auto visibleRow = [] (juce::Component& c, juce::Component& port)
        {
            return c.isShowing() ? c.getScreenBounds().getIntersection (port.getScreenBounds()).getHeight() : 0;
        };

        auto& headers = arrangement.getTrackList().getViewport();
        auto& lanes = arrangement.getLanesViewport();
        // The header is looked up anew on each poll, because adding a track may replace it while
        // the wait runs. Comparing with its own height asks for the whole header, while the lanes
        // need only 40 px.
        ASSERT_TRUE (runUntil ([&] { return visibleRow (w.header (0), headers) >= w.header (0).getHeight()
                                            && lanes.getViewHeight() >= 40; }));
        EXPECT_GE (visibleRow (w.header (0), headers), w.header (0).getHeight()) << "track list " << headers.getScreenBounds().toString()
                                                            << ", header " << w.header (0).getScreenBounds().toString();
        EXPECT_GE (lanes.getViewHeight(), 40) << lanes.getScreenBounds().toString();
        testsupport::writeSnapshot (*w.window, juce::String ("arrange-at-the-smallest-size-") + (afterASong ? "song" : "fresh"));
    }
}
