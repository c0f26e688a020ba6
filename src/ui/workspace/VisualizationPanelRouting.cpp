/*
 * Carries changes between the project tree and the panel's views, in both directions. Edits from a
 * device strip are written to the project's FX chains, and tree callbacks sort each change by node
 * type and pass it to the pad deck, the FX strip or the stem inspector. Pad and FX changes are
 * gathered into one deferred message, while stem changes refresh the inspector directly.
 * fxSyncInProgress, padTreeSyncSuppressed and stemEditGuard keep the panel from answering its own
 * writes. The code also opens and closes the neural stem dialog, whose callbacks reach the panel
 * through weak references.
 */
#include "ui/workspace/VisualizationPanel.h"

#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "ui/inspectors/TrackDeviceStrip.h"
#include "ui/pads/MpcPadDeckComponent.h"
#include "ui/pianoroll/PianoRollComponent.h"
#include "ui/window/FloatingToolWindow.h"
#include "ui/window/TextFieldEscape.h"
#include "ui/workspace/NeuralStemDialog.h"
#include "util/ThreadChecks.h"
#include "ui/window/ToolWindowPlacement.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace IDs = Project::IDs;

//==============================================================================
void VisualizationPanel::fxParameterMoved (const juce::String& key, const juce::String& unitId,
                                           const juce::String& parameterId, float value)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The flag is up while a chain is being written to the project and while one is being loaded
    // into a strip. A strip that reports values during loading would otherwise write them straight
    // back.
    if (fxSyncInProgress)
        return;

    // Each live value goes into the project, where the engine hears it; the first one of a
    // gesture opens its undo step and the rest, and its commit, join it.
    const juce::ScopedValueSetter<bool> syncing (fxSyncInProgress, true);
    // The exchange returns the old flag: the first move of a gesture reads false and opens a step,
    // the second reads true and joins it. The flag has to be lowered when the next gesture starts,
    // or that gesture would join the old step.
    const bool newStep = ! std::exchange (fxParameterStepOpen, true);
    appState.getProjectState().getFxChains().setFxUnitParameter (key, unitId, parameterId, value, newStep);
}

// Writes a whole chain, unlike fxParameterMoved, which writes one value. After a drag the step
// flag is true, so this write joins the drag's undo step and lowers the flag. An edit with no drag
// before it finds false and opens its own step.
void VisualizationPanel::editFxChain (const juce::String& key, const juce::Array<FXUnit>& units)
{
    if (fxSyncInProgress)
        return;

    const juce::ScopedValueSetter<bool> syncing (fxSyncInProgress, true);
    appState.getProjectState().getFxChains().setFxChainFromJson (key, juce::JSON::toString (chainToVar (units), true),
                                                   ! std::exchange (fxParameterStepOpen, false));

    // Called with fxSyncInProgress still up, so a handler that calls reloadFxChain or
    // fxParameterMoved gets an immediate return.
    if (onFxChainEdited != nullptr)
        onFxChainEdited (key, units);
}

// Takes the chain from the project into the device strip. During one of the panel's own writes it
// does nothing, so the strip is not rebuilt in the middle of the edit it is reporting.
void VisualizationPanel::reloadFxChain (const juce::String& key)
{
    if (fxSyncInProgress || deviceStrip == nullptr)
        return;

    const juce::ScopedValueSetter<bool> syncing (fxSyncInProgress, true);
    deviceStrip->setChain (key, parseFxChain (appState.getProjectState().getFxChains().fxBusToJson (key)));
}

//==============================================================================
void VisualizationPanel::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    const auto type = tree.getType();

    // A renamed track (from its header, an undo or the agent) is renamed in the device strip too.
    if (type == IDs::TRACK && property == IDs::name)
        refreshDeviceStripHeader();

    // One branch runs for a change. Audio tracks are tested before tracks in general, so
    // trackPropertyChanged sees just the other kinds. A new name on an audio track takes both
    // roads: the header refresh above and the inspector refresh here.
    if (type == IDs::MPC_PADS || type == IDs::PAD)
        schedulePadRefresh();
    else if ((type == IDs::FX_UNIT || type == IDs::FX_BUS || type == IDs::FX_PARAMETERS) && !fxSyncInProgress)
        scheduleFxRefresh();
    else if (type == IDs::TRACK && Project::isAudioTrack (tree))
        audioTrackPropertyChanged (property);
    else if (type == IDs::TRACK)
        trackPropertyChanged (tree, property);
    else if (type == IDs::AUDIO_CLIP)
        audioClipPropertyChanged (tree, property);
}

void VisualizationPanel::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    projectTreeChanged (parent, child);
}

// The cache is emptied before projectTreeChanged, because that call can refresh the inspector,
// which loads audio through the cache. Removing a track or its whole clip list reports no single
// clips, so everything is dropped.
void VisualizationPanel::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    // A removed clip's audio is not held on for it.
    if (child.hasType (IDs::AUDIO_CLIP))
        stemAudioCache.forget (child[IDs::clipId].toString());
    else if (child.hasType (IDs::TRACK) || child.hasType (IDs::AUDIO_CLIPS))
        stemAudioCache.clear();

    projectTreeChanged (parent, child);
}

// Shared by adding and removing. The tests are independent, so one change can cause several
// refreshes. The parent comes as an argument because a removed child no longer has one to ask.
void VisualizationPanel::projectTreeChanged (const juce::ValueTree& parent, const juce::ValueTree& child)
{
    const auto type = child.getType(), parentType = parent.getType();

    // A track that arrives or leaves with pads inside is reported as one TRACK change, with no
    // separate report for the pads, so its children are checked here.
    if (type == IDs::MPC_PADS || type == IDs::PAD || parentType == IDs::MPC_PADS
        || (type == IDs::TRACK && child.getChildWithName (IDs::MPC_PADS).isValid()))
        schedulePadRefresh();

    if (!fxSyncInProgress
        && (type == IDs::FX_UNIT || type == IDs::FX_BUS || type == IDs::FX_PARAMETERS || parentType == IDs::FX_BUS
            || parentType == IDs::FX_CHAINS))
        scheduleFxRefresh();

    if (!stemEditGuard && (type == IDs::AUDIO_CLIP || (type == IDs::TRACK && Project::isAudioTrack (child))))
        refreshStemInspector();
}

void VisualizationPanel::audioClipPropertyChanged (const juce::ValueTree& clip, const juce::Identifier& property)
{
    // Outside the stemEditGuard test below: audio cached for the old path is out of date whoever
    // changed the path.
    if (property == IDs::path)
        stemAudioCache.forget (clip[IDs::clipId].toString());

    // A refresh can decode a file and measure its levels, so just the properties listed here cause
    // one.
    static const juce::Identifier shown[]{ IDs::gainDb,        IDs::loopEnabled,   IDs::loopStartFrac,
                                           IDs::loopEndFrac,   IDs::clipReverse,       IDs::fadeInSeconds,
                                           IDs::fadeOutSeconds, IDs::name,         IDs::path };

    if (!stemEditGuard && std::find (std::begin (shown), std::end (shown), property) != std::end (shown))
        refreshStemInspector();
}

void VisualizationPanel::audioTrackPropertyChanged (const juce::Identifier& property)
{
    static const juce::Identifier shown[]{ IDs::gainTrimDb, IDs::hpfCutoffHz, IDs::lpfCutoffHz, IDs::pan,
                                           IDs::mute,       IDs::solo,        IDs::phaseInvert, IDs::name };

    if (!stemEditGuard && std::find (std::begin (shown), std::end (shown), property) != std::end (shown))
        refreshStemInspector();
}

// Folds a burst of pad changes into one refresh. Twenty changes in one call on the message thread
// post one message, since the other nineteen find padRefreshPending set.
void VisualizationPanel::schedulePadRefresh()
{
    if (padTreeSyncSuppressed || padRefreshPending)
        return;

    padRefreshPending = true;
    // The message can arrive after the panel is gone. The weak reference is then null and nothing
    // runs.
    juce::MessageManager::callAsync (
        [weak = juce::WeakReference<VisualizationPanel> (this)]
        {
            if (auto* panel = weak.get())
                panel->runPadRefresh();
        });
}

void VisualizationPanel::scheduleFxRefresh()
{
    if (fxRefreshPending)
        return;

    fxRefreshPending = true;
    // The message keeps the generation of the moment it was posted. If it was posted at 3 and the
    // counter stands at 4 when it arrives, runFxRefresh drops it.
    juce::MessageManager::callAsync (
        [weak = juce::WeakReference<VisualizationPanel> (this), generation = fxRefreshGeneration]
        {
            if (auto* panel = weak.get())
                panel->runFxRefresh (generation);
        });
}

void VisualizationPanel::runPadRefresh()
{
    // Lowered before the early return, so a skipped refresh does not block later ones, and a
    // change made during the refresh can schedule the next.
    padRefreshPending = false;

    // Tested again because suppression may have begun between posting and running.
    if (padTreeSyncSuppressed || padDeck == nullptr)
        return;

    // The samplers follow the project's pads through its road to the engine; the deck shows them.
    padDeck->refreshFromProject();

    bindPadDeckToTrack();
    updatePianoRollLanes();
    pianoRoll->repaint();
}

void VisualizationPanel::runFxRefresh (int generation)
{
    // Lowered even when the refresh is dropped below. Left up, it would make scheduleFxRefresh
    // return early from then on.
    fxRefreshPending = false;

    if (fxSyncInProgress || generation != fxRefreshGeneration)
        return;

    refreshDeviceStripHeader();
}

//==============================================================================
class NeuralStemWindow : public juce::DocumentWindow
{
public:
    // The last argument keeps the window off the desktop at construction. openNeuralStemDialog
    // puts it there once it has its size.
    NeuralStemWindow()
        : juce::DocumentWindow ("Generate Neural Stem", juce::Colour (0xff252526), juce::DocumentWindow::closeButton,
                                false)
    {
    }

    ~NeuralStemWindow() override { onCloseRequested = nullptr; }

    // The window does not delete itself. Its close button and Escape both come here, and the owner
    // decides what closing means.
    std::function<void()> onCloseRequested;

    void closeButtonPressed() override
    {
        if (onCloseRequested != nullptr)
            onCloseRequested();
    }

    // Escape closes, then application shortcuts get the key, and the base class handles what is
    // left.
    bool keyPressed (const juce::KeyPress& key) override
    {
        if (key == juce::KeyPress::escapeKey)
        {
            closeButtonPressed();
            return true;
        }

        return FloatingToolWindow::applicationShortcut (key) || juce::DocumentWindow::keyPressed (key);
    }

private:
    // In its prompt field the first Escape leaves the field, as in every tool window.
    TextFieldEscape fieldEscape { *this, FloatingToolWindow::leaveTextField };
};

// Chooses a starting bar range, wires the dialog to the panel, sizes the window off screen and
// shows it. The panel takes ownership at the end.
void VisualizationPanel::openNeuralStemDialog()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    int startBar = 1, bars = 1;

    if (hasArrangementLoopRegion())
    {
        // Loop bars count from 0 with the end excluded; the dialog counts from 1. A loop from 4 to
        // 8 gives start bar 5 and 4 bars. An end at or before the start gives 1 bar, and 32 is the
        // ceiling.
        const int s = juce::jmax (0, getArrangementLoopStartBar()), e = getArrangementLoopEndBar();
        startBar = s + 1;
        bars = juce::jlimit (1, 32, juce::jmax (s + 1, e) - s);
    }
    else
    {
        const int songBars = arrangement->computeSongLengthBars();
        // Without a loop the song's length is offered: 0 bars becomes 1, and 40 becomes 16.
        bars = juce::jlimit (1, 16, songBars < 2 ? 1 : songBars);
    }

    neuralStemWindow.reset();

    auto window = std::make_unique<NeuralStemWindow>();
    juce::WeakReference<VisualizationPanel> weak (this);
    auto describer = [weak] (const juce::String& role, const juce::String& mode, const juce::String& follow)
    {
        auto* panel = weak.get();
        return panel != nullptr ? panel->describeNeuralStemConditioning (role, mode, follow)
                                : juce::String (promptOnlyConditioningText);
    };
    auto matcher = [weak] (const juce::String& role)
    {
        auto* panel = weak.get();
        return panel != nullptr ? panel->findMatchingMidiTracks (role) : juce::StringArray();
    };
    auto content = std::make_unique<NeuralStemDialog> (startBar, bars, appState.getGenre(), describer, matcher);

    // closeNeuralStemDialog hides the window and defers its deletion, so the handler starts with
    // the dialog off the screen but not yet destroyed by that close.
    content->onGenerate = [weak] (const NeuralStemUiRequest& request)
    {
        if (auto* panel = weak.get())
        {
            panel->closeNeuralStemDialog();

            if (panel->onNeuralStemRequested != nullptr)
                panel->onNeuralStemRequested (request);
        }
    };
    content->onAskAgent = [weak] (const NeuralStemUiRequest& request)
    {
        if (auto* panel = weak.get())
        {
            panel->closeNeuralStemDialog();

            if (panel->onNeuralStemAgentRequested != nullptr)
                panel->onNeuralStemAgentRequested (request);
        }
    };
    content->onOpenSettings = [weak]
    {
        if (auto* panel = weak.get())
        {
            panel->closeNeuralStemDialog();

            if (panel->onOpenNeuralStemSettings != nullptr)
                panel->onOpenNeuralStemSettings();
        }
    };
    content->onCancel = [weak]
    {
        if (auto* panel = weak.get())
            panel->closeNeuralStemDialog();
    };
    window->onCloseRequested = [weak]
    {
        if (auto* panel = weak.get())
            panel->closeNeuralStemDialog();
    };

    // Read before release() gives the content to the window, since the pointer is null afterwards.
    const int w = content->getWidth(), h = content->getHeight();
    window->setUsingNativeTitleBar (true);
    window->setContentOwned (content.release(), true);
    window->setResizable (false, false);
    // The native title bar is the window manager's frame, outside the window's own size.
    centreToolWindow (*window, w, h, this);
    // On the desktop only at its size: a window manager may frame a window at the size it was made with.
    window->addToDesktop();
    window->setVisible (true);
    window->toFront (true);
    neuralStemWindow = std::move (window);
}

// Null without a window. Between closing and the deferred deletion it still returns the hidden
// dialog.
NeuralStemDialog* VisualizationPanel::getNeuralStemDialog() const noexcept
{
    return neuralStemWindow != nullptr ? dynamic_cast<NeuralStemDialog*> (neuralStemWindow->getContentComponent())
                                       : nullptr;
}

void VisualizationPanel::closeNeuralStemDialog()
{
    if (neuralStemWindow == nullptr)
        return;

    neuralStemWindow->setVisible (false);

    // Deferred, so that a button of the dialog can close its own window and return into it. A
    // dialog opened meanwhile is not the one to delete.
    juce::MessageManager::callAsync (
        [weak = juce::WeakReference<VisualizationPanel> (this), closing = neuralStemWindow.get()]
        {
            // release() empties the member before the window's destructor runs, so code called
            // during destruction finds no dialog through the panel.
            if (auto* panel = weak.get(); panel != nullptr && panel->neuralStemWindow.get() == closing)
                std::unique_ptr<juce::DocumentWindow> (panel->neuralStemWindow.release()).reset();
        });
}
