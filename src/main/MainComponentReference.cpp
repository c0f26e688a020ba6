#include "main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "main/files/FilesArea.h"
#include "project/Identifiers.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/mixer/MixerComponent.h"

// The Live Mix / Master WAV switch, and the generation length the project keeps.

namespace
{
namespace IDs = Project::IDs;
} // namespace

bool MainComponent::ReferenceViews::arrangementShowsReference()
{
    auto* arrangement = owner.workspace != nullptr ? owner.workspace->getArrangementView() : nullptr;
    return arrangement != nullptr && arrangement->isMasterReferenceMode();
}

void MainComponent::ReferenceViews::showReferenceInWorkspace (bool masterActive)
{
    if (owner.workspace != nullptr)
        owner.workspace->setMasterReferenceMode (masterActive);
}

bool MainComponent::ReferenceViews::hasMixer() { return owner.mixer != nullptr; }

bool MainComponent::ReferenceViews::mixerShowsReference() { return owner.mixer->isMasterReferenceMode(); }

void MainComponent::ReferenceViews::showReferenceInMixer (bool masterActive, bool canSwitch)
{
    owner.mixer->setMasterReferenceMode (masterActive, canSwitch);
}

void MainComponent::createMasterReferenceSwitch()
{
    referenceViews = std::make_unique<ReferenceViews> (*this);
    masterSwitch = std::make_unique<MasterReferenceSwitch> (audioEngine, *referenceViews);
}

//==============================================================================
void MainComponent::setLiveMixMode (bool liveMix, const juce::String& status, bool allowFade)
{
    audioEngine.setMidiSequenceMode (liveMix);
    appState.getProjectState().setPreferLiveMix (liveMix);
    const bool switchable = masterSwitch->canSwitch();
    updateMasterReferenceState (allowFade);

    if (status.isNotEmpty())
        statusText = status;
    else if (switchable)
        statusText = masterSwitch->isMasterActive()
                         ? "Master WAV reference active (MIDI track faders & Aux sends bypassed; click Live Mix or move a fader to mix live)"
                         : "Live Mix active (per-track Vol / Pan / M / S / Aux sends enabled; click Master WAV to A/B)";

    repaint();
}

void MainComponent::updateMasterReferenceState (bool allowFade)
{
    masterSwitch->setMixerNode (appState.getProjectState().getMixerNode());
    masterSwitch->setLiveMixExportRunning (files->isLiveMixExportRunning());
    masterSwitch->update (allowFade);
}

void MainComponent::stepMasterGainRamp() { masterSwitch->stepFade(); }

//==============================================================================
void MainComponent::storeDurationPresetInProject()
{
    if (promptPanel == nullptr)
        return;

    auto root = appState.getProjectState().getTree();
    auto generationNode = root.getChildWithName (IDs::GENERATION);

    if (! generationNode.isValid())
    {
        generationNode = juce::ValueTree (IDs::GENERATION);
        root.appendChild (generationNode, nullptr);
    }

    generationNode.setProperty (IDs::durationPreset, promptPanel->getDurationBox().getSelectedId(), nullptr);
    generationNode.setProperty (IDs::bars, appState.getBars(), nullptr);
    generationNode.setProperty (IDs::durationSeconds, promptPanel->getDurationSeconds(), nullptr);
}

void MainComponent::restoreDurationPresetFromProject()
{
    const auto generationNode = appState.getProjectState().getTree().getChildWithName (IDs::GENERATION);

    if (promptPanel == nullptr || ! generationNode.isValid())
        return;

    if (generationNode.hasProperty (IDs::durationPreset))
    {
        if (const int preset = generationNode.getProperty (IDs::durationPreset); preset > 0)
            promptPanel->selectDurationPreset (preset);

        return;
    }

    if (! generationNode.hasProperty (IDs::bars))
        return;

    const auto stored = generationNode.getProperty (IDs::bars);
    const bool readable = stored.isInt() || stored.isInt64() || stored.isDouble()
                          || (stored.isString() && stored.toString().trim().containsOnly ("0123456789.-+")
                              && stored.toString().trim().isNotEmpty());
    const auto value = readable ? (double) stored : 8.0;
    const int bars = std::isfinite (value) ? (int) juce::jlimit (4.0, 256.0, value) : 8;
    appState.setBars (bars);

    if (bars == 8 || bars == 16 || bars == 32 || bars == 64)
        promptPanel->selectDurationPreset (bars);
}
