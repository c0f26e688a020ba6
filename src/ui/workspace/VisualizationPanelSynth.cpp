/*
 * Keeps the synth inspector matched to the selected track, moves it between the panel and a
 * floating window, and carries its default-voice edits into the project. Edits travel from the
 * inspector's callbacks to the project tree, and trackPropertyChanged brings changes in the tree
 * back to the inspector through syncSynthPanelToSelectedTrack. Two flags break the loops:
 * synthSyncInProgress mutes the echo while values are being shown or written, and
 * synthPopOutInProgress stops docking from re-entering itself through the sync it triggers.
 */
#include "ui/workspace/VisualizationPanel.h"

#include "engine/slots/TrackInstrumentSlot.h"
#include "instruments/BuiltInSynthPresets.h"
#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "project/SynthMacros.h"
#include "ui/inspectors/OrvaneSynthInspector.h"
#include "ui/window/FloatingToolWindow.h"
#include "util/ThreadChecks.h"

#include <cmath>

namespace IDs = Project::IDs;

namespace
{
// One row ties an inspector control to its engine parameter. The key does double duty: it is the
// text the inspector's callbacks pass and the name of the property on the track's tree, so
// renaming one orphans values already stored. Row order matters too, because
// showDefaultVoiceInInspector fills its values array by row.
struct DefaultVoiceParameter
{
    const char* key;
    int engineIndex;
};

// Engine index 5 is not the inspector's.
const DefaultVoiceParameter defaultVoiceParameters[] = {
    { "defaultSynthAttack", 0 },  { "defaultSynthDecay", 1 },  { "defaultSynthSustain", 2 }, { "defaultSynthRelease", 3 },
    { "defaultSynthCutoff", 4 },  { "defaultSynthLfoRate", 6 }, { "defaultSynthLfoDepth", 7 },
};

// Returns a pointer into the static table, so callers may hold it freely; an unknown key gives
// nullptr, which doubles as the membership test below.
const DefaultVoiceParameter* defaultSynthParamFor (const juce::String& key)
{
    for (const auto& parameter : defaultVoiceParameters)
        if (key == parameter.key)
            return &parameter;

    return nullptr;
}

bool isDefaultVoiceProperty (const juce::Identifier& property)
{
    return property == IDs::defaultSynthWaveform || defaultSynthParamFor (property.toString()) != nullptr;
}

// A missing or blank instrument id counts as the default voice, while audio tracks and invalid
// trees never do.
bool playsDefaultVoice (const juce::ValueTree& track)
{
    if (!track.isValid() || Project::isAudioTrack (track))
        return false;

    const auto id = track[IDs::instrumentId].toString().trim();
    return id.isEmpty() || id == "default_sine";
}
} // namespace

void VisualizationPanel::installSynthCallbacks()
{
    // The while-dragging and on-release callbacks share one handler. The gesture-start callback
    // opens the undo transaction first, so the values that follow are gathered into a single undo
    // step.
    synthInspector->onWaveformChanged = [this] (int track, int itemId) { defaultVoiceWaveformChanged (track, itemId); };
    synthInspector->onDefaultParamChanging = [this] (int track, const juce::String& key, float value)
    { defaultVoiceParameterChanged (track, key, value, false); };
    synthInspector->onDefaultParamChanged = [this] (int track, const juce::String& key, float value)
    { defaultVoiceParameterChanged (track, key, value, true); };
    synthInspector->onDefaultParamGestureStarted = [this] (int)
    { appState.getProjectState().getUndoManager().beginNewTransaction ("Set Default Synth Parameter"); };
    synthInspector->onPopOutToggled = [this] (bool popOut) { setSynthInspectorPoppedOut (popOut); };
    installSynthStudioCallbacks();
}

void VisualizationPanel::syncSynthPanelToSelectedTrack()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (synthInspector == nullptr)
        return;

    const bool inView = viewMode == 0 || viewMode == 1;
    const int s = selectedTrack;
    juce::String id, name;
    bool audio = false;

    if (s >= 0)
    {
        const auto tree = appState.getProjectState().getTracks().getTrack (s);

        // With no valid tree for the index, the panel's cached id decides the layout, and the
        // empty name later becomes a numbered one, such as "Track 3" for index 2.
        if (!tree.isValid())
            id = trackInstrumentIds[s].trim();
        else if (Project::isAudioTrack (tree))
            audio = true;
        else
        {
            id = tree[IDs::instrumentId].toString().trim();
            name = tree[IDs::name].toString().trim();
        }
    }

    const bool isPreset = !audio && hxv::isBuiltInSynthPresetId (id);
    // With no selection the id is empty as well, so this is true even then; the separate s < 0
    // test below is what keeps the inspector from showing for no track.
    const bool isBasic = !audio && (id.isEmpty() || id == Project::defaultInstrumentId);

    if (name.isEmpty() && s >= 0)
        name = "Track " + juce::String (s + 1);

    // A floating inspector outlives a change of view mode, but not the loss of a track it can
    // show.
    if (s < 0 || !(isBasic || isPreset) || (!inView && !synthInspector->isPoppedOut()))
    {
        synthInspector->setScopeSampleSource (nullptr);

        // Docking runs this sync again from inside. That nested pass already sees the inspector as
        // not popped out, so it hides it and goes no deeper.
        if (synthInspector->isPoppedOut())
            setSynthInspectorPoppedOut (false);

        if (synthInspector->isVisible())
            synthInspector->setVisible (false);

        resized();
        repaint();
        return;
    }

    synthInspector->setTrack (s, name);
    synthInspector->setLayoutForms (isBasic);

    if (isBasic)
    {
        showDefaultVoiceInInspector();
        synthInspector->setScopeSampleSource (nullptr);
    }
    else
    {
        showStudioSynthInInspector (s, id, name);
    }

    if (synthInspector->isPoppedOut() && synthWindow != nullptr)
        synthWindow->setName ((isBasic ? "Orvane Basic Synth - " : "Orvane Studio Synth - ") + name);

    // The panel is laid out again only when the docked inspector goes from hidden to shown; a
    // plain value refresh skips that.
    const bool shownHere = !synthInspector->isPoppedOut() && !synthInspector->isVisible();

    if (shownHere)
    {
        synthInspector->setVisible (true);
        resized();
        repaint();
    }
}

void VisualizationPanel::setSynthInspectorPoppedOut (bool popOut)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The sync called near the end of docking can ask for docking again, and the flag turns that
    // request away.
    if (synthInspector == nullptr || synthPopOutInProgress)
        return;

    const juce::ScopedValueSetter<bool> guard (synthPopOutInProgress, true);
    auto* inspector = synthInspector.get();

    if (popOut)
    {
        // Already floating, so the existing window is just presented again.
        if (inspector->isPoppedOut() && synthWindow != nullptr)
        {
            synthWindow->present (620, 260, this);
            return;
        }

        // The inspector leaves the panel's children before the window takes it as content. The
        // window never owns it; synthInspector does throughout.
        removeChildComponent (inspector);
        inspector->setCollapsed (false);
        inspector->setPoppedOut (true);

        if (synthWindow != nullptr)
        {
            synthWindow->setContentNonOwned (inspector, false);
        }
        else
        {
            const auto name = inspector->getTrackName().isNotEmpty() ? inspector->getTrackName()
                                                                      : "Track " + juce::String (selectedTrack + 1);
            // Titled by the layout it shows, so a default-voice track never opens as the studio synth.
            const auto title = juce::String (inspector->isBasicLayout() ? "Orvane Basic Synth - " : "Orvane Studio Synth - ");
            synthWindow = std::make_unique<FloatingToolWindow> (title + name,
                                                                juce::Colour (0xff252526), inspector);
            synthWindow->setResizeLimits (480, 210, 1280, 720);
            // The weak reference lets the callback find out that the panel is gone instead of
            // calling into it.
            synthWindow->onCloseButtonPressed = [weak = juce::WeakReference<VisualizationPanel> (this)]
            {
                if (auto* panel = weak.get())
                    panel->setSynthInspectorPoppedOut (false);
            };
        }

        synthWindow->present (620, 260, this);
        inspector->setVisible (true);
        inspector->resized();
        resized();
        repaint();
        return;
    }

    // Already docked with no window left, so the preview is not stopped and nothing is laid out
    // again.
    if (!inspector->isPoppedOut() && synthWindow == nullptr && inspector->getParentComponent() == this)
        return;

    stopSynthPreview();

    if (synthWindow != nullptr)
    {
        // The content is detached before the window is handed over for later deletion, since the
        // inspector must outlive it. Releasing the pointer leaves synthWindow null at once, so the
        // next pop-out builds a new window.
        synthWindow->onCloseButtonPressed = nullptr;
        synthWindow->clearContentComponent();
        synthWindow->setVisible (false);
        // The close button's own call is still on the stack: the window goes once it has returned.
        juce::MessageManager::callAsync ([window = std::shared_ptr<FloatingToolWindow> (synthWindow.release())] {});
    }

    // The popped-out state must be cleared before the sync, which reads it to choose between
    // docked and floating behaviour and may hide the inspector again.
    addChildComponent (inspector);
    inspector->setVisible (true);
    inspector->setPoppedOut (false);
    inspector->setCollapsed (false);
    syncSynthPanelToSelectedTrack();
    resized();
    inspector->resized();
    repaint();
}

void VisualizationPanel::trackPropertyChanged (const juce::ValueTree& track, const juce::Identifier& property)
{
    // A track without an index property becomes -1 and is ignored.
    const int t = track.hasProperty (IDs::index) ? (int) track[IDs::index] : -1;

    if (t < 0)
        return;

    // The engine follows the synth's sound and the default voice through the project tree's own road.
    if (Project::isSynthMacroProperty (property) || property == IDs::synthDeepParamsJson)
    {
        if (t == selectedTrack && !synthSyncInProgress)
            syncSynthPanelToSelectedTrack();
    }
    else if (isDefaultVoiceProperty (property))
    {
        if (t == selectedTrack && !synthSyncInProgress)
            syncSynthPanelToSelectedTrack();
    }
    else if (property == IDs::instrumentId && t == selectedTrack)
    {
        if (!synthSyncInProgress)
            refreshSelectedTrackPanels();

        // Runs even while a sync is in progress, unlike the panel refresh above it.
        updatePadDeckTrackFlag();
    }
}

// Builds the shown values in three layers, each overriding the last: fixed defaults, the engine
// slot, then properties stored on the track. A track storing just its cutoff still takes the other
// six from the slot.
void VisualizationPanel::showDefaultVoiceInInspector()
{
    if (synthInspector == nullptr || selectedTrack < 0)
        return;

    const auto tree = appState.getProjectState().getTracks().getTrack (selectedTrack);

    if (!playsDefaultVoice (tree))
        return;

    // Without a slot the voice's own defaults; the track's stored values win over the slot's.
    int waveform = 1;
    // Same order as the table rows, not the engine's numbering: values[5] is the LFO rate, read
    // from engine index 6.
    float values[7] = { 0.001f, 0.15f, 0.8f, 0.2f, 16000.0f, 5.0f, 0.0f };

    if (const int slot = trackSlotIndex (selectedTrack); slot >= 0 && engine.getSlots().getTrackSlot (slot) != nullptr)
    {
        // The engine counts waveforms from 0 and the inspector from 1, so engine value 3 is shown
        // as 4. The project stores the inspector's numbering, so its value is used unshifted
        // below.
        waveform = juce::jlimit (0, 3, engine.getSlots().getDefaultSynthWaveform (slot)) + 1;

        for (size_t i = 0; i < 7; ++i)
            values[i] = engine.getSlots().getDefaultSynthParameter (slot, defaultVoiceParameters[i].engineIndex);
    }

    if (tree.hasProperty (IDs::defaultSynthWaveform))
        waveform = (int) tree[IDs::defaultSynthWaveform];

    for (size_t i = 0; i < 7; ++i)
        if (const juce::Identifier property (defaultVoiceParameters[i].key); tree.hasProperty (property))
            values[i] = (float) (double) tree[property];

    const auto name = tree[IDs::name].toString().trim();
    // While this is set, an inspector callback raised by filling in the controls returns early
    // instead of writing the shown values back to the project.
    const juce::ScopedValueSetter<bool> syncing (synthSyncInProgress, true);
    synthInspector->showBasicSynth (selectedTrack,
                                    name.isNotEmpty() ? name : "Track " + juce::String (selectedTrack + 1),
                                    waveform, values[0], values[1], values[2], values[3], values[4], values[5], values[6]);
}

// A negative track means the selected one. The item id is held to 1 to 4, so 0 is stored as 1 and
// 9 as 4.
void VisualizationPanel::defaultVoiceWaveformChanged (int track, int itemId)
{
    if (synthSyncInProgress)
        return;

    track = track >= 0 ? track : selectedTrack;

    if (track < 0)
        return;

    // The engine hears of it from the project.
    const int waveform = juce::jlimit (1, 4, itemId);
    const juce::ScopedValueSetter<bool> syncing (synthSyncInProgress, true);
    auto& project = appState.getProjectState();
    project.getSynthSettings().setDefaultSynthParameter (track, IDs::defaultSynthWaveform, waveform); // one "Set Default Synth Parameter"
}

void VisualizationPanel::defaultVoiceParameterChanged (int track, const juce::String& key, float value, bool committed)
{
    if (synthSyncInProgress)
        return;

    track = track >= 0 ? track : selectedTrack;
    const auto* parameter = defaultSynthParamFor (key);

    if (track < 0 || parameter == nullptr)
        return;

    // Each value of the gesture goes into the project, in the one step the knob opened at its
    // start; the engine hears it from there.
    juce::ignoreUnused (committed);
    // Writing the property can come straight back through trackPropertyChanged; the flag keeps
    // that from refreshing the inspector in the middle of a drag.
    const juce::ScopedValueSetter<bool> syncing (synthSyncInProgress, true);
    auto& project = appState.getProjectState();
    project.getSynthSettings().setDefaultSynthParameter (track, juce::Identifier (parameter->key), (double) value, false);
}
