#include "main/generation/TrackInstrumentSync.h"

#include "engine/AudioEngine.h"
#include "engine/slots/TrackInstrumentSlot.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"
#include "project/Track.h"

namespace IDs = Project::IDs;

namespace
{
constexpr int highestEngineSlot = 255;
}

int engineSlotForTrack (const juce::ValueTree& track)
{
    const Project::Track view (track);
    const int channel = view.getMidiChannel();
    return channel >= 0 ? channel : view.getIndex();
}

juce::StringArray loadTrackInstrumentsIntoEngine (Project::ProjectState& project,
                                                  hxv::AudioEngine& engine,
                                                  const juce::String& genre)
{
    juce::StringArray notLoaded;

    for (const auto& node : project.getMixerNode())
    {
        if (! node.hasType (IDs::TRACK) || Project::isAudioTrack (node))
            continue;

        const Project::Track track (node);
        const int slotIndex = engineSlotForTrack (node);

        if (slotIndex < 0 || slotIndex > highestEngineSlot)
        {
            notLoaded.add (track.getName());
            continue;
        }

        auto instrumentId = track.getInstrumentId().trim();

        if (instrumentId.isEmpty())
            instrumentId = Project::defaultInstrumentId;

        const bool padMode = instrumentId.equalsIgnoreCase ("mpc_pads");

        while (engine.getTrackSlotCount() <= slotIndex)
            engine.addTrackSlot ("Track " + juce::String (engine.getTrackSlotCount() + 1));

        engine.ensureTrackSlot (slotIndex, padMode);

        if (auto* slot = engine.getTrackSlot (slotIndex))
        {
            slot->setTrackName (track.getName());
            slot->setVolume ((float) track.getVolume());
            slot->setPan ((float) track.getPan());
            slot->setMute (track.isMuted());
            slot->setSolo (track.isSoloed());
            slot->setSendALevel ((float) track.getSendLevel (0));
            slot->setSendBLevel ((float) track.getSendLevel (1));
        }

        if (! engine.assignInstrument (slotIndex, instrumentId, track.getName(), genre))
            notLoaded.add (track.getName());
    }

    return notLoaded;
}
