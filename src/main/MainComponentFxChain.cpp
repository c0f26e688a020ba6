/*
 * Carries edits of the FX chains and of MIDI track settings to the audio engine, and moves the FX
 * chain panel between the main window and a floating one. A change to the chains themselves goes
 * out as whole chains to the engine and, while the link is up, to the backend, whereas a single
 * parameter takes a shorter path through the workspace. Mixer edits on a track also switch
 * playback to the live mix, so the edit can be heard.
 */
#include "main/MainComponent.h"

#include "main/BackendLink.h"
#include "engine/AudioEngine.h"
#include "engine/slots/TrackInstrumentSlot.h"
#include "main/generation/GenerationWorkflow.h"
#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "ui/window/FloatingToolWindow.h"
#include "ui/workspace/VisualizationPanel.h"

using namespace Project;

void MainComponent::chainsChanged (FXChainPanel* panel)
{
    if (panel == nullptr)
        return;

    // The engine gets the chains whatever the state of the backend link, so live playback does not
    // depend on a connection.
    generation->getSessionSync().pushFxChainsToEngine();
    workspace->refreshDeviceStripHeader(); // the selected track's name, kind and chain
    statusText = "Live Mix FX active (Master, Buses, MIDI & Audio Tracks synced in real time)";

    // Nothing is queued while the link is down: the next connect sends the project's chains itself.
    if (backend->isLinkUp())
        backend->getBridge()->sendFxChain (panel->exportChainsVar());

    repaint();
}

void MainComponent::moduleParameterChanged (const juce::String& chainKey, const juce::String& unitId,
                                            const juce::String& parameter, float value)
{
    workspace->applyFxParameterToEngine (chainKey, unitId, parameter, value);
}

// One panel serves both places, so it has to leave one parent before the other shows it. A request
// for the place it is already in returns early, which keeps the steps below from running twice.
void MainComponent::popOutRequested (bool popOut)
{
    if (fxChainPanel == nullptr || popOut == fxChainFloating)
        return;

    if (popOut)
    {
        removeChildComponent (fxChainPanel.get());
        fxChainFloating = true;
        fxChainPanel->setPoppedOut (true);

        // Only a drawer that holds the FX chain is marked as closed; one that shows another panel
        // keeps its state.
        if (dockedPanelShowing && dockedPanelKind == fxChainDock)
        {
            dockedPanelShowing = false;
            dockedPanelKind = noDockedPanel;
        }

        // The window is built on the first pop-out and then kept. Docking empties it, so a later
        // pop-out has to put the panel back as its content.
        if (fxChainWindow == nullptr)
        {
            auto window = std::make_unique<FloatingToolWindow> ("FX Chain Rack", juce::Colour (0xff1e1e1e), fxChainPanel.get());
            // The close button docks the panel again instead of destroying anything. The safe
            // pointer covers a main window that has been deleted, and the flag covers a panel that
            // is already docked.
            window->onCloseButtonPressed = [safeThis = juce::Component::SafePointer<MainComponent> (this)]
            {
                if (safeThis != nullptr && safeThis->fxChainFloating)
                    safeThis->popOutRequested (false);
            };
            fxChainWindow = std::move (window);
        }
        else
        {
            // Non-owned, since fxChainPanel keeps ownership and the window must not delete the
            // panel. The false leaves the window's size as it is.
            fxChainWindow->setContentNonOwned (fxChainPanel.get(), false);
        }

        fxChainPanel->setVisible (true);
        fxChainPanel->refreshTargets();
        static_cast<FloatingToolWindow&> (*fxChainWindow).present (920, 520, this);
    }
    else
    {
        if (fxChainWindow != nullptr)
        {
            // The floating window lets go of the panel before the main window adopts it below, so
            // it keeps no pointer to content it no longer shows.
            fxChainWindow->setVisible (false);
            fxChainWindow->clearContentComponent();
        }

        fxChainFloating = false;
        fxChainPanel->setPoppedOut (false);
        addChildComponent (*fxChainPanel);
        fxChainPanel->toFront (false);
        fxChainPanel->refreshTargets();
        showDockedPanel (fxChainDock);
    }

    updateWorkspaceModes();
    resized();
}

// Copies one changed property of a track into the engine. Properties other than the listed mixer
// edits and the name are ignored.
void MainComponent::pushMidiTrackSetting (const juce::ValueTree& track, const juce::Identifier& property)
{
    static const juce::Identifier mixerEdits[] = { IDs::volume, IDs::pan, IDs::mute, IDs::solo,
                                                   IDs::sendA, IDs::sendB, IDs::stereoWidth };
    const bool mixerEdit = std::find (std::begin (mixerEdits), std::end (mixerEdits), property) != std::end (mixerEdits);

    if (!mixerEdit && property != IDs::name)
        return;

    // The MIDI channel decides the slot, and the index stands in when the track has none. Missing
    // slots up to that number are then added: for slot 3 with two slots present, the loop adds
    // "Track 3" and "Track 4" and stops at a count of four.
    const int slotNumber = track.hasProperty (IDs::midiChannel) ? (int) track.getProperty (IDs::midiChannel)
                                                                : (int) track.getProperty (IDs::index);

    // The number comes from project files and the backend; a huge one must not build slots forever.
    if (slotNumber > 255)
        DBG ("No engine slot made for track slot number " << slotNumber);
    else if (slotNumber >= 0)
        while (audioEngine.getTrackSlotCount() <= slotNumber)
            audioEngine.addTrackSlot ("Track " + juce::String (audioEngine.getTrackSlotCount() + 1));

    // Without a slot the value is dropped, but a mixer edit still reaches the switch to the live
    // mix below.
    if (auto* slot = audioEngine.getTrackSlot (slotNumber))
    {
        const auto value = track.getProperty (property);

        if (property == IDs::volume)
            slot->setVolume (juce::jlimit (0.0f, 3.9810717f, (float) value));
        else if (property == IDs::pan)
            slot->setPan (juce::jlimit (-1.0f, 1.0f, (float) value));
        else if (property == IDs::mute)
            slot->setMute ((bool) value);
        else if (property == IDs::solo)
            slot->setSolo ((bool) value);
        else if (property == IDs::sendA)
            audioEngine.setTrackSend (slotNumber, 0, (float) value);
        else if (property == IDs::sendB)
            audioEngine.setTrackSend (slotNumber, 1, (float) value);
        else if (property == IDs::name)
            slot->setTrackName (value.toString());
    }

    // Renaming a track changes nothing that is heard, so it leaves the playback source alone.
    if (mixerEdit)
        switchToLiveMixAfterMixerEdit();
}

// Acts only while an audio file is the source and a MIDI song is loaded to play instead. The
// suppress flag lets code that changes tracks itself keep the current source.
void MainComponent::switchToLiveMixAfterMixerEdit()
{
    if (!suppressLiveMixSwitch && audioEngine.usesAudioFileSource() && audioEngine.getMidiPlayer().isLoaded())
        setLiveMixMode (true, "Switched to Live Mix - Mixer edit active", false);
}
