#include "ui/workspace/VisualizationPanel.h"

#include "engine/slots/TrackInstrumentSlot.h"
#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "ui/inspectors/OrvaneSynthInspector.h"

namespace IDs = Project::IDs;

namespace
{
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

const DefaultVoiceParameter* defaultSynthParamFor (const juce::String& key)
{
    for (const auto& parameter : defaultVoiceParameters)
        if (key == parameter.key)
            return &parameter;

    return nullptr;
}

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
    synthInspector->onWaveformChanged = [this] (int track, int itemId) { defaultVoiceWaveformChanged (track, itemId); };
    synthInspector->onDefaultParamChanging = [this] (int track, const juce::String& key, float value)
    { defaultVoiceParameterChanged (track, key, value, false); };
    synthInspector->onDefaultParamChanged = [this] (int track, const juce::String& key, float value)
    { defaultVoiceParameterChanged (track, key, value, true); };
}

void VisualizationPanel::showDefaultVoiceInInspector()
{
    if (synthInspector == nullptr || selectedTrack < 0)
        return;

    const auto tree = appState.getProjectState().getTrack (selectedTrack);

    if (!playsDefaultVoice (tree))
        return;

    // Without a slot the voice's own defaults; the track's stored values win over the slot's.
    int waveform = 1;
    float values[7] = { 0.001f, 0.15f, 0.8f, 0.2f, 16000.0f, 5.0f, 0.0f };

    if (const int slot = trackSlotIndex (selectedTrack); slot >= 0 && engine.getTrackSlot (slot) != nullptr)
    {
        waveform = juce::jlimit (0, 3, engine.getDefaultSynthWaveform (slot)) + 1;

        for (size_t i = 0; i < 7; ++i)
            values[i] = engine.getDefaultSynthParameter (slot, defaultVoiceParameters[i].engineIndex);
    }

    if (tree.hasProperty (IDs::defaultSynthWaveform))
        waveform = (int) tree[IDs::defaultSynthWaveform];

    for (size_t i = 0; i < 7; ++i)
        if (const juce::Identifier property (defaultVoiceParameters[i].key); tree.hasProperty (property))
            values[i] = (float) (double) tree[property];

    const auto name = tree[IDs::name].toString().trim();
    const juce::ScopedValueSetter<bool> syncing (synthSyncInProgress, true);
    synthInspector->showBasicSynth (selectedTrack,
                                    name.isNotEmpty() ? name : "Track " + juce::String (selectedTrack + 1),
                                    waveform, values[0], values[1], values[2], values[3], values[4], values[5], values[6]);
}

void VisualizationPanel::defaultVoiceWaveformChanged (int track, int itemId)
{
    if (synthSyncInProgress)
        return;

    track = track >= 0 ? track : selectedTrack;

    if (track < 0)
        return;

    const int waveform = juce::jlimit (1, 4, itemId);

    if (const int slot = trackSlotIndex (track); slot >= 0)
        engine.setDefaultSynthWaveform (slot, waveform - 1);

    const juce::ScopedValueSetter<bool> syncing (synthSyncInProgress, true);
    auto& project = appState.getProjectState();
    project.setDefaultSynthParameter (track, IDs::defaultSynthWaveform, waveform); // one "Set Default Synth Parameter"
}

void VisualizationPanel::defaultVoiceParameterChanged (int track, const juce::String& key, float value, bool committed)
{
    if (synthSyncInProgress)
        return;

    track = track >= 0 ? track : selectedTrack;
    const auto* parameter = defaultSynthParamFor (key);

    if (track < 0 || parameter == nullptr)
        return;

    // A moving knob plays at once; the project hears of it when the gesture ends.
    if (const int slot = trackSlotIndex (track); slot >= 0)
        engine.setDefaultSynthParameter (slot, parameter->engineIndex, value);

    if (!committed)
        return;

    const juce::ScopedValueSetter<bool> syncing (synthSyncInProgress, true);
    auto& project = appState.getProjectState();
    project.setDefaultSynthParameter (track, juce::Identifier (parameter->key), (double) value);
}
