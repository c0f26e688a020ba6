#pragma once

#include "dsp/PlainStereoProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>
#include <vector>

namespace Audio
{
/** A stereo processor around a framework processor graph: input -> master gain -> output on
    channels 0 and 1, with MIDI input and output nodes that stay unconnected. Built once in the
    constructor on the message thread. */
class MixerGraph : public PlainStereoProcessor
{
public:
    using NodeID = juce::AudioProcessorGraph::NodeID;

    MixerGraph();
    ~MixerGraph() override;

    const juce::String getName() const override { return "MixerGraph"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;


    /** Clears the graph and builds the fixed topology again. Message thread. */
    void rebuildGraph();

    juce::AudioProcessorGraph& getGraph() noexcept { return *graph; }
    NodeID getAudioInputNode() const noexcept { return audioInputNode; }
    NodeID getAudioOutputNode() const noexcept { return audioOutputNode; }
    NodeID getMidiInputNode() const noexcept { return midiInputNode; }
    NodeID getMidiOutputNode() const noexcept { return midiOutputNode; }
    NodeID getMasterGainNode() const noexcept { return masterGainNode; }

private:
    struct NamedNode
    {
        NodeID node;
        juce::String role;
    };

    std::unique_ptr<juce::AudioProcessorGraph> graph;
    NodeID audioInputNode, audioOutputNode, midiInputNode, midiOutputNode, masterGainNode;
    // Room for named groups of further nodes; the fixed topology adds none.
    std::map<juce::String, std::vector<NamedNode>> namedNodes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixerGraph)
};
} // namespace Audio
