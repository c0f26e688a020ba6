/*
 * Moves playback between the live MIDI and the Master WAV reference and keeps the engine, the
 * project's preference and the views in step. setLiveMixMode writes the choice, then
 * updateMasterReferenceState hands the switch its inputs and lets it decide. ReferenceViews is the
 * switch's way to the workspace and the mixer, either of which may be absent.
 */
#include "main/mix/MixArea.h"

#include "engine/AudioEngine.h"
#include "project/ProjectState.h"
#include "state/AppState.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/mixer/MixerComponent.h"
#include "ui/workspace/VisualizationPanel.h"
#include "util/ThreadChecks.h"

// The Live Mix / Master WAV switch: which rendition plays, what the views show of it, and the
// master-gain fade onto the reference.

bool MixArea::ReferenceViews::arrangementShowsReference()
{
    // A missing workspace or arrangement counts as not showing the reference.
    auto* arrangement = panels.workspace != nullptr ? panels.workspace->getArrangementView() : nullptr;
    return arrangement != nullptr && arrangement->isMasterReferenceMode();
}

void MixArea::ReferenceViews::showReferenceInWorkspace (bool masterActive)
{
    if (panels.workspace != nullptr)
        panels.workspace->setMasterReferenceMode (masterActive);
}

bool MixArea::ReferenceViews::hasMixer() { return panels.mixer != nullptr; }

// Needs a mixer: hasMixer must have given true, as the pointer is not checked here or in
// showReferenceInMixer.
bool MixArea::ReferenceViews::mixerShowsReference() { return panels.mixer->isMasterReferenceMode(); }

void MixArea::ReferenceViews::showReferenceInMixer (bool masterActive, bool canSwitch)
{
    panels.mixer->setMasterReferenceMode (masterActive, canSwitch);
}

//==============================================================================
void MixArea::setLiveMixMode (bool liveMix, const juce::String& status, bool allowFade)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The engine's mode and the project's preference are both written before the update below,
    // which would otherwise decide on the old choice.
    context.engine.getPlayback().setMidiSequenceMode (liveMix);
    context.appState.getProjectState().getMixer().setPreferLiveMix (liveMix);
    const bool switchable = masterSwitch.canSwitch();
    updateMasterReferenceState (allowFade);

    // The caller's text wins. Otherwise the text follows isMasterActive as it stands after the
    // update, so it names the rendition that really plays and not the one asked for.
    if (status.isNotEmpty())
        context.frame.setStatusText (status);
    else if (switchable)
        context.frame.setStatusText (
            masterSwitch.isMasterActive()
                ? "Master WAV reference active (MIDI track faders & Aux sends bypassed; click Live Mix or move a fader to mix live)"
                : "Live Mix active (per-track Vol / Pan / M / S / Aux sends enabled; click Master WAV to A/B)");
    else
        context.frame.repaintFrame();
}

void MixArea::updateMasterReferenceState (bool allowFade)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Given afresh on each call, since opening a project can put another mixer node in place.
    masterSwitch.setMixerNode (context.appState.getProjectState().getMixerNode());
    // Null only while the areas are still being built, when no bounce can run.
    const auto* files = context.areas.files;
    masterSwitch.setLiveMixExportRunning (files != nullptr && files->isLiveMixExportRunning());
    masterSwitch.update (allowFade);
}
