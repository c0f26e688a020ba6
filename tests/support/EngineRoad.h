#pragma once

#include "engine/AudioEngine.h"
#include "main/common/ProjectEngineFollower.h"
#include "main/common/SessionSync.h"
#include "main/common/AudioTrackSync.h"
#include "project/ProjectState.h"

namespace testsupport
{
/** The window's road from the project tree to the engine, for a panel tested without the window:
    the engine follows the tree, and audio tracks are synced at once unless the test reads its
    clips itself, and a chain whose units change is built again at once; the MIDI and the whole
    chains, which the window rebuilds, are left alone. */
struct EngineRoad : ProjectEngineFollower::Host,
                    ProjectEngineFollower::ChainsOwner,
                    ProjectEngineFollower::InstrumentsOwner,
                    ProjectEngineFollower::AudioTracksOwner
{
    EngineRoad (Project::ProjectState& p, hxv::AudioEngine& e, bool syncsAudioTracks = true)
        : project (p), engine (e), audioTracks (syncsAudioTracks)
    {
        follower.setOwners (this, this, this);
    }

    void notesChanged() override {}
    void trackNotesChanged (int) override {}
    void audioTracksChanged() override
    {
        if (audioTracks)
            syncAudioTracksToEngine (project, engine, {});
    }
    void fxChainsChanged() override {}
    void fxChainChanged (const juce::String& chainKey) override
    {
        SessionSync::pushFxChainToEngine (project, engine, chainKey);
    }
    void mixerEdited() override {}
    void trackRemoved (const juce::ValueTree&) override {}
    void trackPadsChanged (int, bool) override {}
    void trackInstrumentChanged (int) override {}
    void projectTempoChanged() override {}

    Project::ProjectState& project;
    hxv::AudioEngine& engine;
    const bool audioTracks;
    ProjectEngineFollower follower { project, engine, *this };
};
} // namespace testsupport
