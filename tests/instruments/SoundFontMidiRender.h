/*
 * Turns a time-ordered sequence in seconds into one stereo buffer, with all channels mixed into
 * the same frames. A successful load has to come first, because it creates the players and puts
 * every channel on program 0. Banks, programs and controllers carry over from one render to the
 * next, so call reset between unrelated pieces.
 */
#pragma once

#include "instruments/SoundFontPlayer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <memory>

// Plays a General MIDI file through sixteen players that share one font, one per MIDI channel, the way
// the engine's track slots drive them: events are pushed at their sample positions and each channel's
// block is rendered in pieces between its own events.
namespace sf2test
{
class GeneralMidiRenderer
{
public:
    // The font is read once, into preloaded, and the channel players share it. After a false
    // return some players may still be null, so neither reset nor render may follow.
    bool load (const juce::String& fontPath, double sampleRate, int blockSize)
    {
        rate = sampleRate;
        block = blockSize;
        preloaded.prepareToPlay (rate, block);
        if (! preloaded.loadFromFile (fontPath))
            return false;

        for (int c = 0; c < 16; ++c)
        {
            auto& p = players[(size_t) c];
            p = std::make_unique<hxv::SoundFontPlayer>();
            p->prepareToPlay (rate, block);
            if (! p->shareFrom (preloaded))
                return false;
        }
        reset();
        return true;
    }

    void reset()
    {
        for (int c = 0; c < 16; ++c)
        {
            auto& p = *players[(size_t) c];
            p.allNotesOff();
            p.handleController (121, 0);
            // Must be cleared before selectProgram, which reads it to choose the bank.
            bankMsb[(size_t) c] = 0;
            selectProgram (c, 0);
        }
    }

    /** All the file's tracks merged, in seconds. */
    static juce::MidiMessageSequence flatten (juce::MidiFile file)
    {
        // Converting first makes timestamps independent of the tempo map, so tracks can be merged.
        // The file is taken by value, so the caller's copy keeps its ticks.
        file.convertTimestampTicksToSeconds();
        juce::MidiMessageSequence all;
        for (int t = 0; t < file.getNumTracks(); ++t)
            all.addSequence (*file.getTrack (t), 0.0);
        all.updateMatchedPairs();
        all.sort();
        return all;
    }

    juce::AudioBuffer<float> render (const juce::MidiMessageSequence& sequence, double tailSeconds)
    {
        const double length = sequence.getEndTime() + tailSeconds;
        const int total = (int) std::ceil (length * rate);
        juce::AudioBuffer<float> out (2, total);
        out.clear();

        int next = 0;
        for (int start = 0; start < total; start += block)
        {
            const int n = std::min (block, total - start);
            const int firstEvent = next;
            // Collects the block's events once as a range that every channel then walks. It stops
            // at the first later event, so the sequence must be sorted by time.
            while (next < sequence.getNumEvents()
                   && (int) std::llround (sequence.getEventPointer (next)->message.getTimeStamp() * rate) < start + n)
                ++next;

            for (int c = 0; c < 16; ++c)
            {
                int position = 0;
                for (int e = firstEvent; e < next; ++e)
                {
                    const auto& m = sequence.getEventPointer (e)->message;
                    // Meta events report channel 0 and so match no player.
                    if (m.getChannel() != c + 1)
                        continue;
                    // At 44.1 kHz with 512-frame blocks, an event at 0.5 s is sample 22050, offset
                    // 34 in the block starting at 22016: 34 frames are rendered, the event is
                    // applied, then the other 478 follow.
                    const int offset = juce::jlimit (0, n, (int) std::llround (m.getTimeStamp() * rate) - start);
                    if (offset > position)
                    {
                        players[(size_t) c]->renderBlock (out, start + position, offset - position);
                        position = offset;
                    }
                    apply (c, m);
                }
                if (n > position)
                    players[(size_t) c]->renderBlock (out, start + position, n - position);
            }
        }
        return out;
    }

private:
    // Index 9 is MIDI channel 10, which uses bank 128 whatever bank was sent. A missing kit 25 is
    // sought as 128/25, 128/0, then 0/25, and finally preset 0 is taken; a missing melodic bank
    // falls back to bank 0.
    void selectProgram (int channel, int program)
    {
        auto& p = *players[(size_t) channel];
        const int bank = channel == 9 ? 128 : bankMsb[(size_t) channel];
        int index = p.findPreset (bank, program);
        if (index < 0 && bank == 128)
            index = p.findPreset (128, 0);
        if (index < 0)
            index = p.findPreset (0, program);
        p.stopAllVoices();
        p.selectPreset (juce::jmax (0, index));
    }

    void apply (int channel, const juce::MidiMessage& m)
    {
        auto& p = *players[(size_t) channel];
        // JUCE reports a note-on with velocity 0 as a note-off, so both forms release the key.
        if (m.isNoteOn())
            p.queueNote (m.getNoteNumber(), m.getFloatVelocity());
        else if (m.isNoteOff())
            p.queueNote (m.getNoteNumber(), 0.0f);
        else if (m.isProgramChange())
            selectProgram (channel, m.getProgramChangeNumber());
        else if (m.isPitchWheel())
            p.pushEvent ({ hxv::SoundFontPlayerEvent::pitchWheel, -1, m.getPitchWheelValue(), 0, 0.0f });
        else if (m.isController() && m.getControllerNumber() == 0)
            bankMsb[(size_t) channel] = m.getControllerValue();
        else if (m.isController())
            p.handleController (m.getControllerNumber(), m.getControllerValue());
    }

    double rate = 44100.0;
    int block = 512;
    hxv::SoundFontPlayer preloaded;
    std::array<std::unique_ptr<hxv::SoundFontPlayer>, 16> players;
    std::array<int, 16> bankMsb {};
};
} // namespace sf2test
