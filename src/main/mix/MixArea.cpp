/*
 * Takes chain edits from the editor and the device strip, and chain or mixer changes from the
 * project, and passes them on. Editor edits go to the backend at once if the link is up; project
 * changes are gathered by key and reach the engine in one posted call. A mixer edit can also move
 * playback from an audio file to the live MIDI. Everything runs on the message thread, and posted
 * calls hold weak references, so they do nothing once the area is gone.
 */
#include "main/mix/MixArea.h"

#include "main/common/ProjectEngineSync.h"
#include "backend/OSCBridge.h"
#include "engine/AudioEngine.h"
#include "main/BackendLink.h"
#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "state/AppState.h"
#include "ui/mixer/MixerComponent.h"
#include "ui/workspace/VisualizationPanel.h"
#include "util/ThreadChecks.h"

using namespace Project;

// The chain editor's and the mixer's answers: which chain the editor shows, chain edits on their
// way to the engine and the backend; the project tree's own road carries the mixer settings.

namespace
{
/** "track_" or "audio_track_" followed by a number: that number, else -1. */
int trailingNumber (const juce::String& key, const juce::String& prefix)
{
    // The prefix must open the key, so "audio_track_7" does not pass as "track_". With "track_",
    // the key "track_12" gives 12, while "track_" and "track_1a" give -1.
    if (! key.startsWith (prefix))
        return -1;

    const auto digits = key.substring (prefix.length());
    return digits.isNotEmpty() && digits.containsOnly ("0123456789") ? digits.getIntValue() : -1;
}
} // namespace

MixArea::MixArea (AreaContext& areaContext) : context (areaContext)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    chainEditor().addListener (this);

    auto& mixer = *context.panels.mixer;
    // The mixer keeps these callbacks, so they hold the area weakly; the destructor clears them as
    // well.
    mixer.onTrackFxRequested = [weakThis = juce::WeakReference<MixArea> (this)] (int track)
    {
        if (auto* self = weakThis.get())
            self->showFxChainForTrack (track);
    };
    mixer.onLiveMixToggleRequested = [weakThis = juce::WeakReference<MixArea> (this)] (bool liveMix)
    {
        if (auto* self = weakThis.get())
            self->setLiveMixMode (liveMix, {}, false);
    };

    updateMasterReferenceState (false);
}

MixArea::~MixArea()
{
    // The mixer and the chain editor must still exist here, since both are reached through the
    // context without a null check.
    context.panels.mixer->onTrackFxRequested = nullptr;
    context.panels.mixer->onLiveMixToggleRequested = nullptr;
    chainEditor().removeListener (this);
    // The listener was handed out through getAnnouncementListener and added elsewhere; it is taken
    // off here so that no announcement reaches a destroyed area.
    context.announcements.removeListener (this);
}

void MixArea::projectLoaded (bool)
{
    if (auto* mixer = context.panels.mixer)
        mixer->rebuildStrips();

    // The opened file plays as the engine now does; a save keeps that.
    context.appState.getProjectState().getMixer().setPreferLiveMix (
        context.engine.getPlayback().isMidiSequenceMode());
    // Comes after the preference is written, so the switch works from the opened project's mixer
    // as it now stands.
    updateMasterReferenceState (false);
}

//==============================================================================
bool MixArea::PanelChains::anyUnitEnabled() { return panel.countActiveUnits() > 0; }

//==============================================================================
void MixArea::chainsChanged (FXChainPanel* panel)
{
    if (panel == nullptr)
        return;

    if (auto* workspace = context.panels.workspace)
        workspace->refreshDeviceStripHeader(); // the selected track's name, kind and chain

    // Nothing is queued while the link is down: the next connect sends the project's chains itself.
    if (context.backend.isLinkUp())
        context.backend.getBridge()->sendFxChain (panel->exportChainsVar());

    context.frame.setStatusText ("Live Mix FX active (Master, Buses, MIDI & Audio Tracks synced in real time)");
}

void MixArea::popOutRequested (bool popOut) { context.areas.toolWindows->popOutFxChain (popOut); }

void MixArea::fxChainEdited (const juce::String& chainKey, const juce::Array<FXUnit>& units)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The export below reads from the editor, so the edit must be in it first or the backend would
    // get the old units.
    chainEditor().setChainForKey (chainKey, units);

    if (context.backend.isLinkUp())
        context.backend.getBridge()->sendFxChain (chainEditor().exportChainsVar());
}

void MixArea::handleFxChainTarget (const juce::String& key)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (const auto track = trailingNumber (key, "track_"); track >= 0)
    {
        showFxChainForTrack (track);
        return;
    }

    if (const auto id = trailingNumber (key, "audio_track_"); id >= 0)
    {
        // The number in the key is the audio track's id, not its row, so the row is looked up. An
        // id without a track leaves the editor as it is.
        const auto track = context.appState.getProjectState().getAudioClips().getTrackByAudioTrackId (id);

        if (track.isValid())
            showFxChainForTrack (track.getProperty (IDs::index, -1));

        return;
    }

    context.areas.toolWindows->showFxChainEditor (false);
}

void MixArea::showFxChainForTrack (int trackIndex)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // A negative index falls back to track 0.
    const int target = juce::jmax (0, trackIndex);
    const auto track = context.appState.getProjectState().getTracks().getTrack (target);
    const int audioTrackId = Project::isAudioTrack (track) ? (int) track.getProperty (IDs::audioTrackId, -1) : -1;

    // An audio track's row is its own chain, not the MIDI chain of its number.
    chainEditor().refreshTargets();
    // An audio track in row 5 with id 2 is selected by the key made from 2, a MIDI track in that
    // row by the key made from 5. An id of 0 or below counts as none and takes the row's key.
    chainEditor().selectTarget (audioTrackId > 0 ? Project::makeAudioTrackId (audioTrackId) : Project::makeTrackId (target));
    context.areas.toolWindows->showFxChainEditor (true);
}

void MixArea::fxChainsChanged()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The empty key below queues no single chain; it only makes sure a push is posted, and this
    // flag makes that push a whole one.
    wholeFxChainPushPending = true;
    fxChainChanged (juce::String());
}

void MixArea::fxChainChanged (const juce::String& chainKey)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (chainKey.isNotEmpty())
        pendingFxChainKeys.addIfNotAlreadyThere (chainKey);

    // One posted call serves the whole burst: changes to "track_1", "track_1" and "track_2" post
    // once and leave two keys to push.
    if (fxChainPushPending)
        return;

    fxChainPushPending = true;
    juce::MessageManager::callAsync ([weakThis = juce::WeakReference<MixArea> (this)]
                                     {
                                         if (auto* self = weakThis.get())
                                             self->pushPendingFxChains();
                                     });
}

void MixArea::loadResultMidiIntoWorkspace (const juce::File& midiFile)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (context.panels.workspace == nullptr)
        return;

    // Holds only while loadMidiFile runs and then returns to its former value, on an early exit
    // too. A mixer edit that arrives after the return counts as the user's.
    const juce::ScopedValueSetter<bool> loading (suppressLiveMixSwitch, true);
    context.panels.workspace->loadMidiFile (midiFile);
}

void MixArea::pushPendingFxChains()
{
    // The flag and the keys are taken before any push, so a change raised while pushing posts a
    // call of its own and is not lost.
    fxChainPushPending = false;
    const auto keys = std::exchange (pendingFxChainKeys, {});

    // A whole push covers the single chains too, so the keys gathered beside it are dropped.
    if (std::exchange (wholeFxChainPushPending, false))
    {
        context.engineSync.getSessionSync().pushFxChainsToEngine();
        return;
    }

    for (const auto& key : keys)
        SessionSync::pushFxChainToEngine (context.appState.getProjectState(), context.engine, key);
}

//==============================================================================
void MixArea::mixerEdited()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto& engine = context.engine;

    // A switch needs an audio file as the present source and a loaded MIDI song to take over from
    // it; in the Live Mix already, the edit changes nothing here.
    if (!suppressLiveMixSwitch && engine.getPlayback().usesAudioFileSource() && engine.getMidiPlayer().isLoaded())
        setLiveMixMode (true, "Switched to Live Mix - Mixer edit active", false);
}
