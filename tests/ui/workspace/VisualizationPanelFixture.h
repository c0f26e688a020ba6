#pragma once

#include "state/AppState.h"
#include "engine/AudioEngine.h"
#include "support/EngineRoad.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/arrangement/TrackHeaderComponent.h"
#include "ui/workspace/VisualizationPanel.h"

#include <gtest/gtest.h>

namespace workspacetest
{
/** Writes every listener call as one line. */
struct Recorder : VisualizationPanel::Listener
{
    juce::StringArray calls;
    void fileOpenRequested (const juce::File& f) override { calls.add ("1 " + f.getFileName()); }
    void referenceAnalyzeRequested (const juce::File& f) override { calls.add ("2 " + f.getFileName()); }
    void audioImportRequested (const juce::File& f, bool a, bool b) override
    {
        calls.add ("3 " + f.getFileName() + " " + juce::String ((int) a) + juce::String ((int) b));
    }
    void selectedTrackChanged (int t) override { calls.add ("9 " + juce::String (t)); }
    void statusMessage (const juce::String& text, bool isError) override
    {
        calls.add ("16 " + text + " " + juce::String ((int) isError));
    }
    void engineSyncRequested() override { calls.add ("17"); }
    void liveSamplerUrlRequested (const juce::String& url) override { calls.add ("15 " + url); }
};

class VisualizationPanelTest : public ::testing::Test
{
protected:
    VisualizationPanelTest()
    {
        panel.addListener (&recorder);
        panel.setSize (1100, 700);
    }

    ~VisualizationPanelTest() override { panel.removeListener (&recorder); }

    /** Two MIDI tracks and an audio track after whatever the project starts with. */
    void addTracks()
    {
        auto& project = appState.getProjectState();
        const int before = project.getMixerNode().getNumChildren();
        project.getTracks().addMidiTrack ("Drums", "default_sine", false);
        project.getTracks().addMidiTrack ("Bass", "default_sine", false);
        project.getTracks().addAudioTrack ("Vocal", true);
        ASSERT_TRUE (testsupport::runUntil ([this, before]
                                            { return panel.getArrangementView()->getTrackCount() == before + 3; }));
        firstMidi = before;
        audioTrack = before + 2;
        ASSERT_TRUE (project.getTracks().isAudioTrackIndex (audioTrack));
        ASSERT_FALSE (project.getTracks().isAudioTrackIndex (firstMidi + 1));
    }

    int firstMidi = 0, audioTrack = 2;

    /** The panel goes on the desktop at its real size before a hand's first click. */
    void showPanel()
    {
        if (! panel.isOnDesktop())
            testsupport::UserInput::showOnDesktop (panel);
    }

    /** A user scrolls a viewport to what lies outside its view before clicking it. */
    static void scrollIntoView (juce::Component& c, juce::Point<int> p)
    {
        for (auto* parent = c.getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        {
            auto* view = dynamic_cast<juce::Viewport*> (parent);
            auto* content = view != nullptr ? view->getViewedComponent() : nullptr;

            if (content == nullptr || ! content->isParentOf (&c))
                continue;

            const auto at = content->getLocalPoint (&c, p);
            const auto area = view->getViewArea();
            const int x = area.getHorizontalRange().contains (at.x) ? area.getX() : at.x - area.getWidth() / 2;
            const int y = area.getVerticalRange().contains (at.y) ? area.getY() : at.y - area.getHeight() / 2;
            view->setViewPosition (juce::jmax (0, x), juce::jmax (0, y));
        }
    }

    /** A hand's click at `p` in the component's own coordinates, where it is on the screen. */
    void clickAt (juce::Component& c, juce::Point<int> p)
    {
        showPanel();
        scrollIntoView (c, p);
        testsupport::UserInput::click (c, p);
    }

    /** A hand's click on a control of the panel (or of a window it opened). */
    void click (juce::Component& control) { clickAt (control, control.getLocalBounds().getCentre()); }

    UI::TrackHeaderComponent& header (int trackIndex)
    {
        auto* found = panel.getArrangementView()->getTrackList().getTrackHeader (trackIndex);
        jassert (found != nullptr);
        return *found;
    }

    /** A click on the track's header, away from its switches. */
    void selectTrackByClick (int trackIndex) { clickAt (header (trackIndex), { 8, 8 }); }

    /** A click on one of a header's buttons: what it does is done once the hand's click is read. */
    void clickSwitch (juce::Button& button) { click (button); }

    testsupport::TempFolder temp;
    AppState appState{ temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    // The engine follows the tree as in the window; the stem tests give it their clips themselves.
    testsupport::EngineRoad road { appState.getProjectState(), engine, false };
    VisualizationPanel panel{ appState, engine };
    Recorder recorder;
};
} // namespace workspacetest
