/*
 * Turns a MIDI file into one flat, time-sorted list of small fixed-size events. fromMidiFile
 * drives it: TickClock turns ticks into seconds, PlayEvent::fromMessage packs each message, the
 * tracks are appended and sorted, and tempo and signature come from track 0. finish has to run
 * last, because it reads the time of the last event and stores indices into the list, which a
 * later sort or insertion would make wrong.
 */
#include "engine/transport/PlaySequence.h"

#include <algorithm>
#include <cmath>

namespace hxv
{
namespace
{
// Counted from zero, so this is MIDI channel 10, the General MIDI percussion channel.
constexpr int drumChannel = 9;
}

PlayEvent PlayEvent::fromMessage (const juce::MidiMessage& message, double seconds) noexcept
{
    PlayEvent event;
    event.seconds = seconds;

    const auto* raw = message.getRawData();
    const int size = message.getRawDataSize();

    if (size <= 0)
    {
        event.kind = Kind::system;
        return event;
    }

    if (message.isMetaEvent())
    {
        event.kind = Kind::meta;
        event.data[0] = (juce::uint8) message.getMetaEventType();
        return event;
    }

    // A note on of three bytes goes on to the copy below. A SysEx or clock message keeps just its
    // status byte, since data has room for three bytes.
    if (raw[0] >= 0xF0 || size > 3)
    {
        event.kind = Kind::system;
        event.data[0] = raw[0];
        return event;
    }

    event.size = (juce::uint8) size;
    for (int i = 0; i < size; ++i)
        event.data[i] = raw[i];

    return event;
}

juce::MidiMessage PlayEvent::toMessage() const
{
    if (kind == Kind::meta)
    {
        // The zero is the meta event's length byte, so the message stays well formed without its
        // payload.
        const juce::uint8 raw[] { 0xFF, data[0], 0 };
        return juce::MidiMessage (raw, 3, seconds);
    }

    if (kind == Kind::system)
        return juce::MidiMessage (data, 1, seconds);

    // A default-made event has size 0; the floor hands the message constructor at least one byte.
    return juce::MidiMessage (data, juce::jmax (1, (int) size), seconds);
}

//==============================================================================
PlaySequence::PlaySequence()
{
    firstProgram.fill (-1);
    firstProgramBank.fill (0);
    firstProgramBank[drumChannel] = 128;
}

void PlaySequence::finish()
{
    // Going back to the constructor's values lets finish run again on a changed list without stale
    // programs or indices. -1 marks a channel with no program change.
    firstProgram.fill (-1);
    firstProgramBank.fill (0);
    firstProgramBank[drumChannel] = 128;
    bankSelects.clear();

    std::array<int, 16> msb {}, lsb {};

    for (size_t i = 0; i < events.size(); ++i)
    {
        const auto& event = events[i];

        if (event.kind != PlayEvent::Kind::channel || event.size == 0)
            continue;

        const int status = event.data[0] & 0xF0;
        const auto channel = (size_t) (event.data[0] & 0x0F);

        if (status == 0xB0 && event.size == 3 && (event.data[1] == 0 || event.data[1] == 32))
        {
            (event.data[1] == 0 ? msb : lsb)[channel] = juce::jmin (127, (int) event.data[2]);
            bankSelects.push_back ((int) i);
        }
        else if (status == 0xC0 && event.size >= 2 && firstProgram[channel] < 0)
        {
            // MSB 1 and LSB 2 give bank 130. Just the bank selects that come before the channel's
            // first program change count towards it.
            int bank = msb[channel] * 128 + lsb[channel];
            if ((int) channel == drumChannel && bank == 0)
                bank = 128;

            firstProgram[channel] = event.data[1];
            firstProgramBank[channel] = bank;
        }
    }

    lengthSeconds = 0.0;

    if (! events.empty())
    {
        const double last = events.back().seconds;
        // At 120 bpm with numerator 4 a bar is 2 s: a last event at 5.1 s gives ceil (2.55) = 3
        // bars, so 6 s, and one at 0 s still gets a whole bar.
        const double bar = (bpm > 0.0 && numerator > 0) ? 60.0 / bpm * numerator : 0.0;

        // Every beat counts as a quarter note, whatever the denominator says.
        if (bar > 0.0)
            lengthSeconds = juce::jmax (1.0, std::ceil (last / bar)) * bar;
        else
            lengthSeconds = last + 1.0;
    }
}

namespace
{
/** A file's tick times in seconds, by the sum the framework's own conversion makes (its tempo and
    time signature events in time order, the last tempo at a time ruling from it), so the seconds
    are the same to the last bit. */
class TickClock
{
public:
    explicit TickClock (const juce::MidiFile& file) : timeFormat (file.getTimeFormat())
    {
        file.findAllTempoEvents (tempoEvents);
        file.findAllTimeSigEvents (tempoEvents);
    }

    double seconds (double ticks) const
    {
        if (timeFormat == 0)
            return ticks;

        // SMPTE time: the high byte is the negative frame rate, the low byte the ticks per frame.
        // -6360 splits into -25 and 40, so 1000 ticks a second.
        if (timeFormat < 0)
            return ticks / (-(timeFormat >> 8) * (timeFormat & 0xff));

        const double tickLength = 1.0 / (timeFormat & 0x7fff);
        // Half a second a quarter, MIDI's default, holds until the first tempo event. At 480 ticks
        // a quarter with a change to 1 s at tick 960, tick 1440 falls at 960 * 0.5 / 480 + 480 *
        // 1.0 / 480 = 2 s.
        double secondsPerTick = 0.5 * tickLength, lastTicks = 0.0, elapsed = 0.0;
        const int count = tempoEvents.getNumEvents();

        for (int i = 0; i < count; ++i)
        {
            const auto& change = tempoEvents.getEventPointer (i)->message;
            const double at = change.getTimeStamp();

            if (at >= ticks)
                break;

            elapsed += (at - lastTicks) * secondsPerTick;
            lastTicks = at;

            // Every change at the same time applies before the time moves on.
            for (int j = i; j < count && tempoEvents.getEventPointer (j)->message.getTimeStamp() == at; ++j)
            {
                i = j;

                if (const auto& m = tempoEvents.getEventPointer (j)->message; m.isTempoMetaEvent())
                    secondsPerTick = tickLength * m.getTempoSecondsPerQuarterNote();
            }
        }

        return elapsed + (ticks - lastTicks) * secondsPerTick;
    }

private:
    int timeFormat;
    juce::MidiMessageSequence tempoEvents;
};
} // namespace

std::unique_ptr<PlaySequence> PlaySequence::fromMidiFile (const juce::MidiFile& file)
{
    // The file is read as it is, not copied to convert its times: a copy of a big song costs an
    // allocation an event.
    const TickClock clock (file);
    auto sequence = std::make_unique<PlaySequence>();
    sequence->numTracks = file.getNumTracks();

    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        sequence->events.reserve (sequence->events.size() + (size_t) file.getTrack (t)->getNumEvents());

        for (const auto* holder : *file.getTrack (t))
            sequence->events.push_back (PlayEvent::fromMessage (holder->message, clock.seconds (holder->message.getTimeStamp())));
    }

    // A stable sort of the tracks one after another: equal times keep track order, then file order.
    std::stable_sort (sequence->events.begin(), sequence->events.end(),
                      [] (const PlayEvent& a, const PlayEvent& b) { return a.seconds < b.seconds; });

    if (file.getNumTracks() > 0)
    {
        for (const auto* holder : *file.getTrack (0))
        {
            const auto& m = holder->message;

            if (m.isTempoMetaEvent())
            {
                const double secondsPerQuarter = m.getTempoSecondsPerQuarterNote();
                // Each later tempo overwrites the one before, so bpm ends as the last positive
                // tempo of track 0.
                if (secondsPerQuarter > 0.0)
                    sequence->bpm = 60.0 / secondsPerQuarter;
            }
            else if (m.isTimeSignatureMetaEvent())
            {
                m.getTimeSignatureInfo (sequence->numerator, sequence->denominator);
            }
        }
    }

    sequence->finish();
    return sequence;
}
} // namespace hxv
