/*
 * Writes small song and sine files for tests and builds the object graph a generation workflow
 * needs, with a fake OSC peer in place of the backend. The rig's constructor sets up folder and
 * engine but opens no link. A test calls connectToFakePeer for that, and the destructor undoes
 * both in reverse.
 */
#include "GenerationFixtures.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace testsupport
{
juce::File writeMidiSong (const juce::File& file, const std::vector<SongPart>& parts, int bars, double bpm)
{
    constexpr int ticks = 480;
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (ticks);

    juce::MidiMessageSequence tempo;
    // MIDI stores tempo as microseconds per quarter note, so 120 bpm becomes 500000.
    tempo.addEvent (juce::MidiMessage::tempoMetaEvent ((int) std::round (60000000.0 / bpm)), 0.0);
    tempo.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0.0);
    midi.addTrack (tempo);

    for (const auto& part : parts)
    {
        juce::MidiMessageSequence track;
        // JUCE counts channels from 1, parts from 0.
        const int channel = part.channel + 1;
        track.addEvent (juce::MidiMessage::textMetaEvent (3, part.name), 0.0);
        track.addEvent (juce::MidiMessage::programChange (channel, part.program), 0.0);

        for (int beat = 0; beat < bars * 4; ++beat)
        {
            // Channel 9 alternates 36 and 38; other channels climb 48, 50, 52, 54 and start over
            // each bar.
            const int note = part.channel == 9 ? 36 + (beat % 2) * 2 : 48 + (beat % 4) * 2;
            track.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100), beat * ticks);
            // Ending at 432 of 480 ticks leaves a gap, so repeated notes never overlap.
            track.addEvent (juce::MidiMessage::noteOff (channel, note), beat * ticks + ticks * 0.9);
        }

        track.updateMatchedPairs();
        midi.addTrack (track);
    }

    file.getParentDirectory().createDirectory();
    // FileOutputStream appends to an existing file, so the old one has to go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    midi.writeTo (out, 1);
    return file;
}

juce::File writeSineWav (const juce::File& file, float amplitude, double seconds, double frequency)
{
    constexpr double rate = 44100.0;
    const int length = (int) (seconds * rate);
    juce::AudioBuffer<float> audio (2, length);

    for (int i = 0; i < length; ++i)
        for (int c = 0; c < 2; ++c)
            audio.setSample (c, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate));

    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::WavAudioFormat wav;
    // The writer owns the stream and completes the file when it is destroyed on return.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, length);
    return file;
}

WorkflowRig::WorkflowRig()
    : output (temp.getChildFile ("output")),
      appState (temp.getChildFile ("settings.xml")),
      workflow (appState, engine, engineSync, host)
{
    output.createDirectory();
    workflow.setOutputFolder (output);
    engine.prepareToPlay (512, 44100.0);
}

WorkflowRig::~WorkflowRig()
{
    // The workflow holds a raw pointer, so it lets go before the bridge is destroyed.
    workflow.setBridge (nullptr);
    bridge.reset();
    engine.releaseResources();
}

bool WorkflowRig::connectToFakePeer()
{
    // The socket stays bound from here until the bridge adopts it, so no other process can take
    // the port in between.
    auto receiveSocket = boundUdpSocket();
    const int receivePort = receiveSocket->getBoundPort();
    peer = std::make_unique<FakeOscPeer> (receivePort);
    bridge = std::make_unique<OSCBridge> (receivePort, peer->getPort(), "127.0.0.1");
    bridge->adoptReceiveSocket (std::move (receiveSocket));
    // Listening starts before connect, so the first connection notice already reaches the
    // workflow.
    bridge->addListener (&forwarder);
    workflow.setBridge (bridge.get());
    return bridge->connect() && runUntil ([this] { return bridge->getConnectionState() == OSCBridge::Connected; });
}
} // namespace testsupport
