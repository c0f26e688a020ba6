#include "engine/transport/MidiSequencePlayer.h"

#include "engine/slots/SimpleSineVoice.h"
#include "util/MidiFileReader.h"

#include <cmath>

namespace hxv
{
namespace
{
constexpr int drumChannel = 9;
constexpr std::array<int, 8> chasedControllers { 1, 5, 7, 10, 11, 64, 65, 74 };

bool isSystemMessage (const juce::MidiMessage& m) noexcept
{
    return m.getRawDataSize() > 0 && m.getRawData()[0] >= 0xF0;
}

int channelIndexOf (const juce::MidiMessage& m) noexcept
{
    return isSystemMessage (m) ? -1 : m.getChannel() - 1;
}

/** The framework's tick-to-seconds conversion of one timestamp (MidiFile::convertTimestampTicksToSeconds
    does this for every track at once), so a song can be converted one track at a time. */
double ticksToSeconds (double time, const juce::MidiMessageSequence& tempoEvents, int timeFormat) noexcept
{
    if (timeFormat < 0)
        return time / (-(timeFormat >> 8) * (timeFormat & 0xff));

    double lastTime = 0, correctedTime = 0;
    const auto tickLength = 1.0 / (timeFormat & 0x7fff);
    auto secondsPerTick = 0.5 * tickLength;
    const auto count = tempoEvents.getNumEvents();

    for (int i = 0; i < count; ++i)
    {
        const auto& m = tempoEvents.getEventPointer (i)->message;
        const auto eventTime = m.getTimeStamp();

        if (eventTime >= time)
            break;

        correctedTime += (eventTime - lastTime) * secondsPerTick;
        lastTime = eventTime;

        if (m.isTempoMetaEvent())
            secondsPerTick = tickLength * m.getTempoSecondsPerQuarterNote();

        while (i + 1 < count)
        {
            const auto& next = tempoEvents.getEventPointer (i + 1)->message;
            if (next.getTimeStamp() != eventTime)
                break;
            if (next.isTempoMetaEvent())
                secondsPerTick = tickLength * next.getTempoSecondsPerQuarterNote();
            ++i;
        }
    }

    return correctedTime + (time - lastTime) * secondsPerTick;
}

int chasedControllerSlot (int number) noexcept
{
    for (size_t i = 0; i < chasedControllers.size(); ++i)
        if (chasedControllers[i] == number)
            return (int) i;

    return -1;
}
} // namespace

MergedMidiSequence::MergedMidiSequence()
{
    firstProgram.fill (-1);
    firstProgramBank.fill (0);
    firstProgramBank[drumChannel] = 128;
}

MergedMidiSequence MergedMidiSequence::fromMidiFile (const juce::MidiFile& source)
{
    MergedMidiSequence merged;
    merged.numTracks = source.getNumTracks();

    juce::MidiMessageSequence tempoEvents;
    source.findAllTempoEvents (tempoEvents);
    source.findAllTimeSigEvents (tempoEvents);
    const int timeFormat = source.getTimeFormat();

    // One track is copied and timed in seconds at a time, and freed once merged: the song is held
    // once more than the caller's copy, not twice. addSequence sorts stably each time, so equal
    // times keep track order, then file order.
    for (int t = 0; t < source.getNumTracks(); ++t)
    {
        if (auto* sourceTrack = source.getTrack (t))
        {
            juce::MidiMessageSequence track (*sourceTrack);
            if (timeFormat != 0)
                for (auto* holder : track)
                {
                    auto& message = holder->message;
                    message.setTimeStamp (ticksToSeconds (message.getTimeStamp(), tempoEvents, timeFormat));
                }
            merged.events.addSequence (track, 0.0);
        }
    }

    merged.events.sort();

    if (source.getNumTracks() > 0)
    {
        for (auto* holder : *source.getTrack (0))
        {
            const auto& m = holder->message;

            if (m.isTempoMetaEvent())
            {
                const double secondsPerQuarter = m.getTempoSecondsPerQuarterNote();
                if (secondsPerQuarter > 0.0)
                    merged.bpm = 60.0 / secondsPerQuarter;
            }
            else if (m.isTimeSignatureMetaEvent())
            {
                m.getTimeSignatureInfo (merged.numerator, merged.denominator);
            }
        }
    }

    std::array<int, 16> msb {}, lsb {};
    for (auto* holder : merged.events)
    {
        const auto& m = holder->message;
        if (m.isMetaEvent() || isSystemMessage (m))
            continue;

        const int channel = m.getChannel() - 1;
        if (m.isController())
        {
            if (m.getControllerNumber() == 0)
                msb[(size_t) channel] = juce::jmin (127, m.getControllerValue());
            else if (m.getControllerNumber() == 32)
                lsb[(size_t) channel] = juce::jmin (127, m.getControllerValue());
        }
        else if (m.isProgramChange() && merged.firstProgram[(size_t) channel] < 0)
        {
            int bank = msb[(size_t) channel] * 128 + lsb[(size_t) channel];
            if (channel == drumChannel && bank == 0)
                bank = 128;

            merged.firstProgram[(size_t) channel] = m.getProgramChangeNumber();
            merged.firstProgramBank[(size_t) channel] = bank;
        }
    }

    const int count = merged.events.getNumEvents();
    if (count > 0)
    {
        const double last = merged.events.getEventTime (count - 1);
        const double bar = (merged.bpm > 0.0 && merged.numerator > 0) ? 60.0 / merged.bpm * merged.numerator : 0.0;

        // Every beat counts as a quarter note, whatever the denominator says.
        if (bar > 0.0)
            merged.lengthSeconds = juce::jmax (1.0, std::ceil (last / bar)) * bar;
        else
            merged.lengthSeconds = last + 1.0;
    }

    return merged;
}

//==============================================================================
MidiSequencePlayer::MidiSequencePlayer()
{
    firstProgram.fill (-1);
    firstProgramBank.fill (0);
    firstProgramBank[drumChannel] = 128;
    clearBankSelectState();
    installPlaceholderVoices();
    blockMidi.ensureSize (4096);
}

MidiSequencePlayer::~MidiSequencePlayer() = default;

void MidiSequencePlayer::installPlaceholderVoices()
{
    synth.clearVoices();
    synth.clearSounds();

    for (int i = 0; i < 16; ++i)
        synth.addVoice (new SimpleSineVoice());

    synth.addSound (new SimpleSineSound());
}

void MidiSequencePlayer::takeOver (MergedMidiSequence& merged)
{
    events.swapWith (merged.events);
    loaded.store (true);
    numTracks.store (merged.numTracks);
    numEvents.store (events.getNumEvents());
    length.store (merged.lengthSeconds);
    bpm.store (merged.bpm);
    numerator.store (merged.numerator);
    denominator.store (merged.denominator);
    firstProgram = merged.firstProgram;
    firstProgramBank = merged.firstProgramBank;
}

void MidiSequencePlayer::loadMidiFile (const juce::MidiFile& file)
{
    auto merged = MergedMidiSequence::fromMidiFile (file);
    {
        const juce::ScopedLock sl (lock);
        takeOver (merged);
        filePath.clear();
        position.store (0.0);
        nextEventIndex = 0;
        clearBankSelectState();
    }
    // The replaced file and events are freed here, outside the lock, with `merged`.
}

bool MidiSequencePlayer::loadMidiFileFromDisk (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || !file.existsAsFile())
        return false;

    MergedMidiSequence merged;
    {
        // The file as read is freed once merged.
        juce::MidiFile midi;
        if (util::readMidiFile (file, midi).isNotEmpty())
            return false;
        merged = MergedMidiSequence::fromMidiFile (midi);
    }
    {
        const juce::ScopedLock sl (lock);
        takeOver (merged);
        filePath = file.getFullPathName();
        position.store (0.0);
        nextEventIndex = 0;
        clearBankSelectState();
    }
    return true;
}

void MidiSequencePlayer::updateSequenceLive (const juce::MidiFile& file, bool shouldBeOpenEnded)
{
    auto merged = MergedMidiSequence::fromMidiFile (file);
    {
        const juce::ScopedLock sl (lock);
        takeOver (merged);

        double pos = juce::jmax (0.0, position.load());
        const double newLength = length.load();
        if (!shouldBeOpenEnded && newLength > 0.0)
            pos = juce::jmin (pos, newLength);

        position.store (pos);
        openEnded.store (shouldBeOpenEnded);
        nextEventIndex = firstEventAtOrAfter (pos);
        rebuildBankSelectState (nextEventIndex);
    }
}

void MidiSequencePlayer::clearSequence()
{
    juce::MidiMessageSequence oldEvents;
    {
        const juce::ScopedLock sl (lock);
        playing.store (false);
        loaded.store (false);
        numTracks.store (0);
        numEvents.store (0);
        oldEvents.swapWith (events);
        filePath.clear();
        position.store (0.0);
        nextEventIndex = 0;
        length.store (0.0);
        clearBankSelectState();
        synth.allNotesOff (0, true);
    }
}

void MidiSequencePlayer::prepareToPlay (double newSampleRate, int newBlockSize)
{
    sampleRate = newSampleRate;
    blockSize = newBlockSize;
    synth.setCurrentPlaybackSampleRate (newSampleRate);

    // Each placeholder voice sets its own envelope (0.01, 0.1, 0.7, 0.3) at its first block.
}

void MidiSequencePlayer::setPlaying (bool shouldPlay)
{
    const juce::ScopedLock sl (lock);

    if (shouldPlay)
    {
        if (loaded.load())
            playing.store (true);
        return;
    }

    synth.allNotesOff (0, false);
    playing.store (false);
}

double MidiSequencePlayer::clampPosition (double seconds) const noexcept
{
    const double len = length.load();
    if (openEnded.load() || len <= 0.0)
        return juce::jmax (seconds, 0.0);

    return juce::jlimit (0.0, len, seconds);
}

int MidiSequencePlayer::firstEventAtOrAfter (double seconds) const noexcept
{
    const int count = events.getNumEvents();
    for (int i = 0; i < count; ++i)
        if (events.getEventTime (i) >= seconds)
            return i;

    return count;
}

void MidiSequencePlayer::clearBankSelectState() noexcept
{
    for (size_t i = 0; i < 16; ++i)
    {
        bankMsb[i].exchange (0);
        bankLsb[i].exchange (0);
    }
}

void MidiSequencePlayer::rebuildBankSelectState (int count) noexcept
{
    clearBankSelectState();
    const int limit = juce::jmin (count, events.getNumEvents());

    for (int i = 0; i < limit; ++i)
    {
        const auto& m = events.getEventPointer (i)->message;
        if (m.isController() && !m.isMetaEvent())
            trackBankSelect (m.getChannel() - 1, m.getControllerNumber(), m.getControllerValue());
    }
}

void MidiSequencePlayer::trackBankSelect (int channel, int controllerNumber, int value) noexcept
{
    if (!juce::isPositiveAndBelow (channel, 16))
        return;

    if (controllerNumber == 0)
        bankMsb[(size_t) channel].exchange (juce::jmin (127, value));
    else if (controllerNumber == 32)
        bankLsb[(size_t) channel].exchange (juce::jmin (127, value));
}

int MidiSequencePlayer::currentBank (int channel) const noexcept
{
    return juce::jlimit (0, 127, bankMsb[(size_t) channel].load()) * 128
           + juce::jlimit (0, 127, bankLsb[(size_t) channel].load());
}

void MidiSequencePlayer::seekWithChase (double seconds)
{
    const juce::ScopedLock sl (lock);
    seekTo (seconds, true);
}

void MidiSequencePlayer::seekWithoutChase (double seconds)
{
    const juce::ScopedLock sl (lock);
    seekTo (seconds, false);
}

void MidiSequencePlayer::seekTo (double seconds, bool chase)
{
    const double pos = clampPosition (seconds);
    position.store (pos);
    synth.allNotesOff (0, false);
    clearBankSelectState();

    struct ChannelChase
    {
        std::array<int, 128> held {};
        std::array<float, 128> velocity {};
        int pitch = 8192;
        bool pitchSeen = false;
        int program = -1;
        int bank = 0;
        std::array<int, 8> controllerValue {};
        std::array<bool, 8> controllerSeen {};
    };
    std::array<ChannelChase, 16> state {};

    const int count = events.getNumEvents();
    nextEventIndex = count;

    for (int i = 0; i < count; ++i)
    {
        const auto& m = events.getEventPointer (i)->message;
        if (m.getTimeStamp() >= pos)
        {
            nextEventIndex = i;
            break;
        }

        if (m.isMetaEvent() || isSystemMessage (m))
            continue;

        const int channel = m.getChannel() - 1;
        auto& ch = state[(size_t) channel];

        if (m.isController())
        {
            const int number = m.getControllerNumber();
            const int value = m.getControllerValue();
            trackBankSelect (channel, number, value);

            if (const int slot = chasedControllerSlot (number); slot >= 0)
            {
                ch.controllerValue[(size_t) slot] = juce::jmin (127, value);
                ch.controllerSeen[(size_t) slot] = true;
            }
            else if (number == 121)
            {
                ch.pitchSeen = false;
                ch.pitch = 8192;
                ch.controllerSeen.fill (false);
            }
            else if (number == 120 || number == 123)
            {
                ch.held.fill (0);
            }
        }
        else if (m.isProgramChange())
        {
            ch.program = m.getProgramChangeNumber();
            ch.bank = currentBank (channel);
        }
        else if (m.isPitchWheel())
        {
            ch.pitch = m.getPitchWheelValue();
            ch.pitchSeen = true;
        }
        else if (chase && m.isNoteOn (false) && m.getNoteNumber() < 128)
        {
            ch.held[(size_t) m.getNoteNumber()] += 1;
            ch.velocity[(size_t) m.getNoteNumber()] = m.getVelocity() / 127.0f;
        }
        else if (chase && m.isNoteOff (true) && m.getNoteNumber() < 128)
        {
            auto& held = ch.held[(size_t) m.getNoteNumber()];
            if (held > 0)
                --held;
        }
    }

    auto* target = listener.load();
    const bool synthOn = internalSynthOn.load();

    for (int channel = 0; channel < 16; ++channel)
    {
        const auto& ch = state[(size_t) channel];

        if (target != nullptr)
        {
            if (ch.program >= 0)
                target->programChange (channel, ch.program, ch.bank);

            for (size_t slot = 0; slot < chasedControllers.size(); ++slot)
                if (ch.controllerSeen[slot])
                    target->controller (channel, chasedControllers[slot], ch.controllerValue[slot], 0);

            if (ch.pitchSeen)
                target->pitchWheel (channel, ch.pitch, 0);
        }

        if (!chase)
            continue;

        for (int key = 0; key < 128; ++key)
        {
            if (ch.held[(size_t) key] <= 0)
                continue;

            if (target != nullptr)
                target->noteOnAt (channel, key, ch.velocity[(size_t) key], 0);

            if (synthOn)
                synth.noteOn (channel + 1, key, ch.velocity[(size_t) key]);
        }
    }
}

void MidiSequencePlayer::setPositionSeconds (double seconds)
{
    const juce::ScopedLock sl (lock);
    const double pos = clampPosition (seconds);
    position.store (pos);
    nextEventIndex = firstEventAtOrAfter (pos);
    rebuildBankSelectState (nextEventIndex);
    synth.allNotesOff (0, false);
}

void MidiSequencePlayer::setPositionForOfflineRender (double seconds)
{
    const juce::ScopedLock sl (lock);
    const double pos = clampPosition (seconds);
    position.store (pos);
    nextEventIndex = firstEventAtOrAfter (pos);
}

void MidiSequencePlayer::dispatchBlock (juce::AudioBuffer<float>& buffer, int numSamples)
{
    const juce::ScopedLock sl (lock);

    if (!playing.load() || !loaded.load())
    {
        buffer.clear();
        return;
    }

    const bool synthOn = internalSynthOn.load();
    if (synthOn)
        buffer.clear();

    double rate = playbackRate.load();
    if (!(rate > 0.0))
        rate = 1.0;

    const double start = position.load();
    const double end = start + numSamples / sampleRate * rate;
    auto* target = listener.load();
    const int count = events.getNumEvents();
    int dispatched = 0;
    blockMidi.clear();

    while (nextEventIndex < count)
    {
        const auto& m = events.getEventPointer (nextEventIndex)->message;
        const double t = m.getTimeStamp();

        // An event exactly at the end belongs to the next block.
        if (t >= end)
            break;

        const int offset = juce::jlimit (0, juce::jmax (0, numSamples - 1), (int) ((t - start) * sampleRate / rate));

        if (m.isMetaEvent())
        {
            ++nextEventIndex;
            continue;
        }

        const int track = channelIndexOf (m);
        if (m.isController())
            trackBankSelect (track, m.getControllerNumber(), m.getControllerValue());

        if (target != nullptr && track >= 0)
        {
            if (m.isNoteOn (false))
                target->noteOnAt (track, m.getNoteNumber(), m.getVelocity() / 127.0f, offset);
            else if (m.isNoteOff (true))
                target->noteOffAt (track, m.getNoteNumber(), offset);
            else if (m.isPitchWheel())
                target->pitchWheel (track, m.getPitchWheelValue(), offset);
            else if (m.isController())
            {
                const int number = m.getControllerNumber();
                if (number != 0 && number != 32)
                    target->controller (track, number, m.getControllerValue(), offset);
            }
            else if (m.isProgramChange())
                target->programChange (track, m.getProgramChangeNumber(), currentBank (track));
            else if (m.isChannelPressure())
                target->channelPressure (track, juce::jlimit (0.0f, 1.0f, m.getChannelPressureValue() / 127.0f), offset);
            else if (m.isAftertouch())
                target->channelPressure (track, juce::jlimit (0.0f, 1.0f, m.getAfterTouchValue() / 127.0f), offset);
        }

        if (synthOn)
            blockMidi.addEvent (m, offset);

        ++dispatched;
        ++nextEventIndex;
    }

    if (synthOn)
        synth.renderNextBlock (buffer, blockMidi, 0, numSamples);

    float peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        peak = juce::jmax (peak, buffer.getMagnitude (ch, 0, juce::jmin (numSamples, buffer.getNumSamples())));

    lastBlockPeak.exchange (peak);
    lastBlockEvents.exchange (dispatched);
    position.store (end);

    if (!openEnded.load() && end >= length.load())
    {
        playing.store (false);
        position.store (0.0);
        nextEventIndex = 0;
        clearBankSelectState();
        synth.allNotesOff (0, true);
    }
}

int MidiSequencePlayer::getChannelProgram (int channel) const
{
    const juce::ScopedLock sl (lock);
    return juce::isPositiveAndBelow (channel, 16) ? firstProgram[(size_t) channel] : -1;
}

int MidiSequencePlayer::getChannelBank (int channel) const
{
    const juce::ScopedLock sl (lock);
    return juce::isPositiveAndBelow (channel, 16) ? firstProgramBank[(size_t) channel] : 0;
}

juce::uint16 MidiSequencePlayer::getActiveChannelMask (double startSeconds, double endSeconds) const
{
    const juce::ScopedLock sl (lock);
    const int count = events.getNumEvents();
    if (!loaded.load() || count == 0 || !(startSeconds < endSeconds))
        return 0;

    std::array<std::array<int, 128>, 16> held {};
    juce::uint32 mask = 0;
    bool checkedStart = false;

    const auto markHeld = [&]
    {
        for (size_t ch = 0; ch < 16; ++ch)
            for (int h : held[ch])
                if (h > 0)
                {
                    mask |= 1u << ch;
                    break;
                }
    };

    for (int i = 0; i < count; ++i)
    {
        const auto& m = events.getEventPointer (i)->message;
        const double t = m.getTimeStamp();

        if (!checkedStart && t > startSeconds)
        {
            markHeld();
            checkedStart = true;
        }

        if (t >= endSeconds)
            break;

        if (m.isMetaEvent() || isSystemMessage (m))
            continue;

        const auto ch = (size_t) (m.getChannel() - 1);
        if (m.isNoteOn (false) && m.getNoteNumber() < 128)
        {
            held[ch][(size_t) m.getNoteNumber()] += 1;
            if (t >= startSeconds)
                mask |= 1u << ch;
        }
        else if (m.isNoteOff (true) && m.getNoteNumber() < 128)
        {
            auto& h = held[ch][(size_t) m.getNoteNumber()];
            if (h > 0)
                --h;
        }
        else if (m.isController() && (m.getControllerNumber() == 120 || m.getControllerNumber() == 123))
        {
            held[ch].fill (0);
        }
    }

    if (!checkedStart)
        markHeld();

    return (juce::uint16) mask;
}

juce::String MidiSequencePlayer::getFilePath() const
{
    const juce::ScopedLock sl (lock);
    return filePath;
}

juce::MidiMessageSequence MidiSequencePlayer::copyEvents() const
{
    const juce::ScopedLock sl (lock);
    return events;
}
} // namespace hxv
