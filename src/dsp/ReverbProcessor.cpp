/*
 * Runs a stereo or mono reverb whose settings can change while audio plays. Setters store clamped
 * values in atomics and then raise a dirty flag; the next active block takes the flag and hands
 * the reverb a full set of parameters. Room size and decay both feed the reverb's single room-size
 * value, depending on which of them have been set.
 */
#include "dsp/ReverbProcessor.h"

#include <cmath>

namespace Audio
{
namespace
{
    constexpr auto relaxed = std::memory_order_relaxed;
}

ReverbProcessor::ReverbProcessor()
{
    updateReverbParameters();
}

float ReverbProcessor::computeRoomSize() const noexcept
{
    if (! decaySet.load (relaxed))
        return roomSize.load (relaxed);

    // Maps decay to a room size: 3.1 gives 0.5, and values from about 6 up stay at 0.98. If a room
    // size of 0.8 was also set, the result is the average, 0.65.
    const float d = juce::jlimit (0.05f, 0.98f, (decay.load (relaxed) - 0.1f) / 6.0f);

    if (roomSizeSet.load (relaxed))
        return juce::jlimit (0.05f, 0.98f, 0.5f * d + 0.5f * roomSize.load (relaxed));

    return d;
}

void ReverbProcessor::updateReverbParameters()
{
    juce::Reverb::Parameters p;
    p.roomSize = computeRoomSize();
    p.damping = damping.load (relaxed);
    p.wetLevel = levels.getWet();
    p.dryLevel = levels.getDry();
    p.width = width.load (relaxed);
    p.freezeMode = 0.0f;
    reverb.setParameters (p);
}

void ReverbProcessor::prepareToPlay (double sampleRate, int)
{
    // Parameters first: the rate change then settles the reverb's smoothed gains on them, so a
    // freshly prepared reverb sounds at its settings from its first sample instead of gliding there.
    updateReverbParameters();
    reverb.setSampleRate (sampleRate > 0.0 ? sampleRate : 44100.0);
    parametersDirty.store (false);
    prepared = true;
}

void ReverbProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Leaves before the flag is taken, so changes made while disabled are applied on the first
    // block after enabling.
    if (! prepared || ! enabled || buffer.getNumSamples() == 0 || buffer.getNumChannels() == 0)
        return;

    const int channels = juce::jmin (2, buffer.getNumChannels());

    // Reads and clears the flag in one step; a setter that runs during the update raises it again
    // for the next block.
    if (parametersDirty.exchange (false))
        updateReverbParameters();

    // A NaN entering the reverb would keep circulating in its feedback lines.
    clearNonFinite (buffer, channels);

    if (channels == 1)
        reverb.processMono (buffer.getWritePointer (0), buffer.getNumSamples());
    else
        reverb.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), buffer.getNumSamples());

    // Bad output means the reverb's own state is spoilt, so it is emptied too.
    if (clearNonFinite (buffer, channels))
        reverb.reset();
}

void ReverbProcessor::reset()
{
    if (prepared)
        reverb.reset();
}

void ReverbProcessor::setRoomSize (float value, bool given)
{
    roomSize.store (juce::jlimit (0.0f, 1.0f, value), relaxed);

    if (given)
        roomSizeSet.store (true, relaxed);

    // Raised after the value is stored. In the reverse order the audio thread could take the flag,
    // read the old value and miss the change.
    parametersDirty.store (true);
}

void ReverbProcessor::setDecay (float value)
{
    decay.store (juce::jlimit (0.2f, 10.0f, value), relaxed);
    decaySet.store (true, relaxed);
    parametersDirty.store (true);
}

void ReverbProcessor::setMix (float value)
{
    levels.setMix (value);
    parametersDirty.store (true);
}

bool ReverbProcessor::setParameter (const juce::String& key, float value)
{
    if (! std::isfinite (value))
        return false;

    const float unit = juce::jlimit (0.0f, 1.0f, value);

    if (key == "room_size")
    {
        setRoomSize (value);
        return true;
    }

    if (key == "decay")
    {
        setDecay (value);
        return true;
    }

    if (key == "damping")
    {
        damping.store (unit, relaxed);
    }
    else if (key == "width")
    {
        width.store (unit, relaxed);
    }
    else if (! levels.setParameter (key, value))
    {
        return false;
    }

    parametersDirty.store (true);
    return true;
}

void ReverbProcessor::writeParameters (juce::DynamicObject& object)
{
    // Room size and decay are written only if set or already present. An unset decay written out
    // and read back would count as set and change the sound.
    if (roomSizeSet.load (relaxed) || holds (object, "room_size"))
        object.setProperty ("room_size", (double) roomSize.load (relaxed));

    if (decaySet.load (relaxed) || holds (object, "decay"))
        object.setProperty ("decay", (double) decay.load (relaxed));

    object.setProperty ("damping", (double) damping.load (relaxed));

    levels.write (object);

    object.setProperty ("width", (double) width.load (relaxed));
}
} // namespace Audio
