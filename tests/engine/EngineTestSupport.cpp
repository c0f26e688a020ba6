/*
 * Builds MIDI files in memory, drives an engine block by block without a device and measures what
 * it rendered. The file builders share one time base, 960 ticks per quarter note at 120 BPM, so
 * seconds and ticks convert by a fixed factor. A test calls prepareHeadless before renderBlocks,
 * then passes the captured audio to rms.
 */
#include "EngineTestSupport.h"

namespace enginetest
{
namespace
{
constexpr int ticksPerQuarter = 960;
constexpr double ticksPerSecond = ticksPerQuarter * 2.0; // 120 BPM
} // namespace

juce::MidiFile makeMidiFile (const std::vector<NoteSpec>& notes, const std::vector<std::pair<int, int>>& programs)
{
    juce::MidiMessageSequence track;
    // 500000 microseconds per quarter note is 120 BPM. It must agree with ticksPerSecond, or the
    // notes would play at times other than those asked for.
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);
    track.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0.0);
    for (const auto& [channel, program] : programs)
        track.addEvent (juce::MidiMessage::programChange (channel, program), 0.0);

    for (const auto& n : notes)
    {
        // A note from 0.5 s lasting 0.25 s starts at tick 960 and ends at tick 1440. addEvent
        // inserts by time, so the notes may be listed in any order.
        track.addEvent (juce::MidiMessage::noteOn (n.channel, n.note, n.velocity), n.startSeconds * ticksPerSecond);
        track.addEvent (juce::MidiMessage::noteOff (n.channel, n.note), (n.startSeconds + n.lengthSeconds) * ticksPerSecond);
    }
    track.updateMatchedPairs();

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarter);
    file.addTrack (track);
    return file;
}

juce::MidiFile makeHeldNote (double lengthSeconds, int channel)
{
    return makeMidiFile ({ { channel, 60, 0.0, lengthSeconds, 0.8f } });
}

juce::MidiFile makeSixteenTrackSong (int bars)
{
    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarter);

    const int programs[16] = { 0, 33, 48, 25, 81, 89, 56, 73, 11, 0, 19, 65, 40, 52, 4, 95 };
    const int beats = bars * 4;

    for (int t = 0; t < 16; ++t)
    {
        juce::MidiMessageSequence track;
        const int channel = t + 1;
        if (t == 0)
            track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);
        // The drum channel gets no program change, so its entry in programs, the tenth, is never
        // read.
        if (channel != 10)
            track.addEvent (juce::MidiMessage::programChange (channel, programs[t]), 0.0);

        for (int beat = 0; beat < beats; ++beat)
        {
            const double tick = beat * (double) ticksPerQuarter;
            if (channel == 10)
            {
                // Two eighth notes per beat: beat 0 has note 36 at tick 0 and 42 at 480, beat 1
                // has 38 at 960 and 42 at 1440.
                for (int step = 0; step < 2; ++step)
                {
                    const double at = tick + step * ticksPerQuarter / 2.0;
                    track.addEvent (juce::MidiMessage::noteOn (10, step == 0 ? (beat % 2 == 0 ? 36 : 38) : 42, 0.8f), at);
                    track.addEvent (juce::MidiMessage::noteOff (10, step == 0 ? (beat % 2 == 0 ? 36 : 38) : 42), at + 200);
                }
                continue;
            }

            const int base = 36 + (t * 5) % 36;
            // Steps of 7 modulo 12 reach all twelve semitones above the base in twelve beats.
            // Track 1 has base 41, so its beat 2 gives 41 + 15 % 12 = 44.
            const int note = base + (beat * 7 + t) % 12;
            track.addEvent (juce::MidiMessage::noteOn (channel, note, 0.5f + 0.02f * (float) (t % 8)), tick);
            // Ends after 864 of the 960 ticks, so a note is released before the next beat can
            // repeat it.
            track.addEvent (juce::MidiMessage::noteOff (channel, note), tick + ticksPerQuarter * 0.9);
        }
        track.updateMatchedPairs();
        file.addTrack (track);
    }
    return file;
}

// The engine takes the block size first, the reverse of the order here.
void prepareHeadless (hxv::AudioEngine& engine, double rate, int block) { engine.prepareToPlay (block, rate); }

void renderBlocks (hxv::AudioEngine& engine, int count, int blockSize, juce::AudioBuffer<float>* capture)
{
    juce::AudioBuffer<float> block (2, blockSize);
    for (int i = 0; i < count; ++i)
    {
        juce::AudioSourceChannelInfo info (&block, 0, blockSize);
        engine.getNextAudioBlock (info);

        if (capture != nullptr)
        {
            const int at = capture->getNumSamples();
            // Grows the capture while keeping what it holds, so several calls with the same buffer
            // join into one continuous recording.
            capture->setSize (2, at + blockSize, true, true, false);
            for (int c = 0; c < 2; ++c)
                capture->copyFrom (c, at, block, c, 0, blockSize);
        }
    }
}

float rms (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    if (length <= 0)
        return 0.0f;
    // Averages the channels' RMS values instead of pooling their samples: 0.6 on one side and
    // silence on the other give 0.3.
    float sum = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        sum += buffer.getRMSLevel (c, start, length);
    return sum / (float) buffer.getNumChannels();
}

juce::File testSoundFont()
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("ORVANE_SOUNDFONT_PATH", {});
    const juce::File f (path);
    // A relative path counts as unset, and so does one that names no existing file.
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) && f.existsAsFile() ? f : juce::File();
}
} // namespace enginetest
