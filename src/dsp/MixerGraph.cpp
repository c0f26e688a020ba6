/*
 * Wraps a framework processor graph in which a gain node sits between the audio input and output
 * on two channels. The constructor configures the graph and has rebuildGraph create and wire the
 * nodes; after that, preparing, processing and releasing are passed on to the graph. The node ids
 * are kept as members for the wiring and the getters.
 */
#include "dsp/MixerGraph.h"

#include "dsp/GainProcessor.h"

namespace Audio
{
namespace
{
    using IO = juce::AudioProcessorGraph::AudioGraphIOProcessor;
    constexpr float masterGainDb = 9.0f;
}

MixerGraph::MixerGraph()
    : graph (std::make_unique<juce::AudioProcessorGraph>())
{
    // The graph's IO nodes take their channel counts from the graph, so it needs ours before
    // anything can be wired; prepareToPlay sets the real rate and block size later.
    graph->setPlayConfigDetails (getTotalNumInputChannels(), getTotalNumOutputChannels(), 44100.0, 512);
    rebuildGraph();
}

MixerGraph::~MixerGraph()
{
    graph.reset();
    namedNodes.clear();
}

void MixerGraph::rebuildGraph()
{
    using UpdateKind = juce::AudioProcessorGraph::UpdateKind;

    if (graph->getNumNodes() > 0)
        graph->clear (UpdateKind::sync);

    // Ids kept here would name nodes that the clear has just removed.
    namedNodes.clear();

    auto addIO = [this] (IO::IODeviceType type)
    {
        auto node = graph->addNode (std::make_unique<IO> (type), {}, UpdateKind::sync);
        // A node the graph refuses gets a default id that matches no node, so canConnect turns its
        // connections down later.
        return node != nullptr ? node->nodeID : NodeID();
    };

    audioInputNode = addIO (IO::audioInputNode);
    audioOutputNode = addIO (IO::audioOutputNode);
    midiInputNode = addIO (IO::midiInputNode);
    midiOutputNode = addIO (IO::midiOutputNode);

    auto gain = std::make_unique<GainProcessor>();
    // 9 dB is a factor of about 2.82. It is set now because the move below gives the processor to
    // the graph.
    gain->setGainDb (masterGainDb);

    if (auto node = graph->addNode (std::move (gain), {}, UpdateKind::sync))
        masterGainNode = node->nodeID;

    const juce::AudioProcessorGraph::Connection connections[] = {
        { { audioInputNode, 0 }, { masterGainNode, 0 } },
        { { masterGainNode, 0 }, { audioOutputNode, 0 } },
        { { audioInputNode, 1 }, { masterGainNode, 1 } },
        { { masterGainNode, 1 }, { audioOutputNode, 1 } },
    };

    for (auto& connection : connections)
        if (graph->canConnect (connection) && ! graph->isConnected (connection))
            graph->addConnection (connection, UpdateKind::sync);
}

void MixerGraph::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    // The graph gets its channel counts, rate and block size before it is prepared, because its IO
    // nodes depend on them.
    graph->setPlayConfigDetails (getTotalNumInputChannels(), getTotalNumOutputChannels(), sampleRate, maximumBlockSize);
    graph->prepareToPlay (sampleRate, maximumBlockSize);
}

void MixerGraph::releaseResources()
{
    graph->releaseResources();
}

void MixerGraph::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    graph->processBlock (buffer, midi);
}
} // namespace Audio
