/*
 * Applies an instrument chosen for a track, by one of two routes. A sample kit is loaded straight
 * into the track's engine slot and written to the track only once it has loaded; any other id is
 * written first and the engine is then brought in line by the sync.
 */
#include "main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "main/generation/TrackEngineSync.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"

namespace IDs = Project::IDs;

void MainComponent::trackInstrumentChangeRequested (int trackIndex, const juce::String& instrumentId)
{
    auto& project = appState.getProjectState();
    auto track = project.getTrack (trackIndex);

    if (! track.isValid() || Project::isAudioTrack (track))
        return;

    if (instrumentId.startsWithIgnoreCase ("mpc_kit:"))
    {
        // Only the first colon splits, so a path with its own colon survives:
        // "mpc_kit:C:/kits/a.kit" gives "C:/kits/a.kit". A relative path counts from the working
        // directory.
        const auto path = instrumentId.fromFirstOccurrenceOf (":", false, true).trim();
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
        const int slot = getTrackMidiChannel (project, trackIndex);

        if (slot < 0 || slot > highestTrackSlot)
            return;

        // Slots are added until the index exists: slot 5 with three slots adds Track 4, Track 5
        // and Track 6.
        while (audioEngine.getTrackSlotCount() <= slot)
            audioEngine.addTrackSlot ("Track " + juce::String (audioEngine.getTrackSlotCount() + 1));

        audioEngine.ensureTrackSlot (slot, true);
        const auto result = audioEngine.loadPadKitFile (slot, file, {});

        // A failed load leaves the track's properties as they were.
        if (! result.success)
        {
            statusMessage ("Failed to load Sample Kit: " + (result.error.isNotEmpty() ? result.error : file.getFileName()),
                           true);
            return;
        }

        const auto kitName = file.getFileNameWithoutExtension();
        // The null undo manager keeps these writes out of the undo history.
        track.setProperty (IDs::instrumentId, "mpc_pads", nullptr);
        track.setProperty (IDs::mpcKitName, kitName, nullptr);
        track.setProperty (IDs::mpcKitPath, file.getFullPathName(), nullptr);
        statusMessage ("Loaded Sample Kit: " + kitName, false);
        return;
    }

    // An editor must not outlive the plug-in it shows.
    pluginEditorWindows.erase (trackIndex);

    // The header has stored its choice already; the sync loads every track's choice by its id's
    // kind and leaves a slot that already plays its id alone.
    track.setProperty (IDs::instrumentId, instrumentId.isNotEmpty() ? instrumentId : juce::String ("default_sine"), nullptr);
    syncTracksToEngine();
}
