/*
 * Checks the wiring of the mixer graph and the level it produces. The audio input feeds a master
 * gain, which feeds the audio output, and the MIDI nodes stay unconnected. Audio rendered through
 * it starts near unity and ramps to the default master gain.
 */
#include "ProcessorTestSupport.h"

#include "dsp/MixerGraph.h"

#include <gtest/gtest.h>

TEST (MixerGraph, HasTheFixedTopology)
{
    Audio::MixerGraph mixer;
    auto& graph = mixer.getGraph();
    EXPECT_EQ (graph.getNumNodes(), 5);
    // Two links, input to gain and gain to output, each carry two channels, which makes four
    // connections.
    EXPECT_EQ (graph.getConnections().size(), 4u);
    EXPECT_TRUE (graph.isConnected (mixer.getAudioInputNode(), mixer.getMasterGainNode()));
    EXPECT_TRUE (graph.isConnected (mixer.getMasterGainNode(), mixer.getAudioOutputNode()));
    EXPECT_FALSE (graph.isConnected (mixer.getAudioInputNode(), mixer.getAudioOutputNode()));

    for (auto& connection : graph.getConnections())
    {
        EXPECT_NE (connection.source.nodeID, mixer.getMidiInputNode());
        EXPECT_NE (connection.destination.nodeID, mixer.getMidiOutputNode());
    }

    // Rebuilding must replace the nodes and connections rather than add to them.
    mixer.rebuildGraph();
    EXPECT_EQ (graph.getNumNodes(), 5);
    EXPECT_EQ (graph.getConnections().size(), 4u);
    EXPECT_EQ (mixer.getName(), "MixerGraph");
}

TEST (MixerGraph, PassesAudioThroughTheMasterGain)
{
    Audio::MixerGraph mixer;
    mixer.setPlayConfigDetails (2, 2, 48000.0, 256);
    mixer.prepareToPlay (48000.0, 256);

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, 256);
    float first = 0.0f;

    // 0.05 s of ramp at 48 kHz is ten blocks of 256; run well past it.
    for (int block = 0; block < 20; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.1f, 256);

        mixer.processBlock (buffer, midi);

        if (block == 0)
            first = buffer.getSample (0, 0);
    }

    EXPECT_NEAR (first, 0.1f, 0.01f);
    // 2.8183829 is 10^(9/20), so the master gain settles at +9 dB.
    EXPECT_NEAR (buffer.getSample (0, 255), 0.1f * 2.8183829f, 1e-5);
    EXPECT_NEAR (buffer.getSample (1, 255), 0.1f * 2.8183829f, 1e-5);
    mixer.releaseResources();
}
