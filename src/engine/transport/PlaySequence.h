#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <memory>
#include <vector>

namespace hxv
{
/** One event of a sequence the player plays, as plain bytes: no heap behind it, so a block can
    read it on the audio thread. Meta and system events keep only their first byte (their type). */
struct PlayEvent
{
    enum class Kind : juce::uint8
    {
        channel,
        meta,
        system
    };

    double seconds = 0.0;
    juce::uint8 data[3] {};
    juce::uint8 size = 0;
    Kind kind = Kind::channel;

    static PlayEvent fromMessage (const juce::MidiMessage& message, double seconds) noexcept;
    /** The message again; a meta or system event without its data. */
    juce::MidiMessage toMessage() const;
};

/** A whole sequence for the player, timed in seconds and ordered as it plays. It is built off the
    audio thread and handed over whole; once handed over nobody changes it. */
struct PlaySequence
{
    std::vector<PlayEvent> events;
    /** Indices of the bank selects (controllers 0 and 32), so a position can rebuild its bank
        state without walking every event. */
    std::vector<int> bankSelects;
    double bpm = 120.0;
    int numerator = 4;
    int denominator = 4;
    double lengthSeconds = 0.0;
    int numTracks = 0;
    std::array<int, 16> firstProgram;
    std::array<int, 16> firstProgramBank;

    PlaySequence();

    /** Fills in the length (whole bars), the first program of each channel and the bank selects
        from the events, the tempo and the signature already set. */
    void finish();

    /** A Standard MIDI File merged into one list: equal times keep track order, then file order. */
    static std::unique_ptr<PlaySequence> fromMidiFile (const juce::MidiFile& file);
};
} // namespace hxv
