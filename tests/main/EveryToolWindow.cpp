/*
 * Builds a table that a test can walk, pairing a label with a step that opens a tool window and a
 * lookup that finds it. Nothing opens while the table is built; the steps run when called, and
 * several wait for a pop-out button to show and then click it. The closures keep pointers and
 * references into the main window, so the table must not outlive it. The stem entry first selects
 * its track through the header click helper, which can also be used alone.
 */
#include "main/EveryToolWindow.h"

#include "main/MainComponent.h"
#include "main/instruments/InstrumentsArea.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/browser/StudioBrowserComponent.h"
#include "ui/inspectors/AudioStemInspector.h"
#include "ui/inspectors/OrvaneSynthInspector.h"
#include "ui/mixer/FXChainPanel.h"
#include "ui/prompt/ControlsWindow.h"
#include "ui/workspace/NeuralStemDialog.h"
#include "ui/workspace/VisualizationPanel.h"

#include <gtest/gtest.h>

namespace testsupport
{
void selectTrackByItsHeader (MainComponent& window, int trackIndex)
{
    auto* arrangement = window.getWorkspace()->getArrangementView();
    // Headers may arrive after the call, so this waits for them: index 2 needs at least three
    // tracks.
    ASSERT_TRUE (runUntil ([&] { return arrangement->getTrackCount() > trackIndex; }));
    auto& trackList = arrangement->getTrackList();
    auto* header = trackList.getTrackHeader (trackIndex);
    ASSERT_NE (header, nullptr);

    // A new header may sit below the lanes in view: the hand scrolls to it before it clicks it.
    auto& viewport = trackList.getViewport();
    const auto inList = viewport.getViewedComponent()->getLocalArea (header, header->getLocalBounds());

    // Tests the point to be clicked, not the whole header. With a view from y 0 to 300, a header
    // at 290 stays put (its point is at 298), while one at 295 (point at 303) is scrolled to the
    // top.
    if (! viewport.getViewArea().contains (inList.getTopLeft() + juce::Point<int> (8, 8)))
    {
        viewport.setViewPosition (viewport.getViewPositionX(), inList.getY());
        pumpMessages (30);
    }

    // The press lands on the header's colour strip, clear of its buttons.
    UserInput::click (*header, { 8, 8 });
    ASSERT_TRUE (runUntil ([&] { return window.getWorkspace()->getSelectedTrackIndex() == trackIndex; }))
        << window.getWorkspace()->getSelectedTrackIndex();
}

std::vector<ToolWindowCase> everyToolWindow (MainComponent& window, int stemTrack, int synthTrack)
{
    auto* w = &window;
    auto& workspace = *window.getWorkspace();
    auto& chain = *window.getFxChainPanel();
    // Both captures are by value, so the closure still works after this function has returned.
    const auto openTool = [w] (int id) { return [w, id] { w->openToolWindow (id); }; };

    return {
        { "Generation Controls", openTool (MainComponent::controlsWindowId), [w] { return (juce::Component*) w->getControlsWindow(); } },
        { "Instrument Library", openTool (MainComponent::instrumentLibraryWindowId), [w] { return (juce::Component*) w->getInstruments().getInstrumentLibraryWindow(); } },
        { "Expansions", openTool (MainComponent::expansionPacksWindowId), [w] { return (juce::Component*) w->getInstruments().getExpansionPacksWindow(); } },
        { "Mastering Suite", openTool (MainComponent::masteringWindowId), [w] { return (juce::Component*) w->getMasteringWindow(); } },
        { "Spectrum", openTool (MainComponent::spectrumWindowId), [w] { return (juce::Component*) w->getSpectrumWindow(); } },
        { "FX Rack",
          [w, &chain]
          {
              // The panel exists whether docked or popped out, so the lookup below must ask
              // isPoppedOut before its top-level component counts as the tool window.
              w->openToolWindow (MainComponent::fxChainDock);
              ASSERT_TRUE (runUntil ([&] { return chain.getPopOutButton().isShowing(); }, 10000));
              UserInput::click (chain.getPopOutButton());
          },
          [&chain] { return chain.isPoppedOut() ? chain.getTopLevelComponent() : nullptr; } },
        { "Studio Browser",
          [&workspace]
          {
              workspace.setViewMode (5);
              auto& browser = *workspace.getStudioBrowser();
              ASSERT_TRUE (runUntil ([&] { return browser.getPopOutButton().isShowing(); }, 10000));
              UserInput::click (browser.getPopOutButton());
          },
          [w] { return (juce::Component*) w->getStudioBrowserWindow(); } },
        { "Stem Studio",
          [w, &workspace, stemTrack]
          {
              workspace.setViewMode (0);
              selectTrackByItsHeader (*w, stemTrack);
              auto& stem = *workspace.getStemInspector();
              // Showing is not enough: the inspector could still be on another track, and the
              // pop-out would then open for that one.
              ASSERT_TRUE (runUntil ([&] { return stem.isShowing() && stem.getTrackIndex() == stemTrack; }, 10000));
              UserInput::click (stem.getPopOutButton());
          },
          [&workspace] { return (juce::Component*) workspace.getStemStudioWindow(); } },
        { "Synth Studio",
          [&workspace, synthTrack]
          {
              // Calls the view's callback directly with the track index, so this entry needs no
              // track selected by a click beforehand.
              workspace.getArrangementView()->onSynthControlsToggled (synthTrack);
              auto& synth = *workspace.getSynthInspector();
              ASSERT_TRUE (runUntil ([&] { return synth.isShowing(); }, 10000));
              UserInput::click (synth.getPopOutButton());
          },
          [&workspace] { return (juce::Component*) workspace.getSynthWindow(); } },
        { "Neural Stem",
          [&workspace]
          {
              workspace.setViewMode (0);
              workspace.openNeuralStemDialog();
          },
          [&workspace]
          {
              // The dialog pointer can be null, so it is tested before its top-level component is
              // asked for.
              auto* dialog = workspace.getNeuralStemDialog();
              return dialog != nullptr ? dialog->getTopLevelComponent() : nullptr;
          } },
    };
}
} // namespace testsupport
