/*
 * Runs audio through a list of effect units in order and keeps their live settings in step with
 * the chain's JSON. process cuts the range into pieces and hands each to processUnit for every
 * enabled unit, which adds gains and optional mid/side routing around the processor. setParameter
 * stores edits in the unit's atomics or its processor and raises dirty; getStateJson then merges
 * the current values into the source text. The unit list itself is not changed here, so the audio
 * thread can walk it without a lock.
 */
#include "dsp/TrackFxChain.h"

#include "dsp/FxChainUnitTypes.h"
#include "util/Json.h"

#include <cmath>

namespace hxv
{
namespace
{
    constexpr auto relaxed = std::memory_order_relaxed;
    // About 0.00009 dB. Within it a gain counts as 1, both for skipping the multiplication and for
    // leaving the gain out of the JSON.
    constexpr float unityTolerance = 0.00001f;

    void applyGain (juce::AudioBuffer<float>& view, float gain) noexcept
    {
        if (std::abs (gain - 1.0f) > unityTolerance)
            view.applyGain (gain);
    }

    int routingFrom (float value) noexcept
    {
        return Audio::ProcessorBase::roundChoice (value, 0, 2);
    }

    // The floor keeps the result finite, since the logarithm of 0 is not and JSON has no form for
    // infinity. A gain of 0.5 gives -6.02 dB; 0.000001 would be -120 dB and becomes -100.
    double gainToDecibels (float gain)
    {
        return gain > 0.0f ? std::max (-100.0, 20.0 * std::log10 ((double) gain)) : -100.0;
    }

    // A key stored as null counts as absent.
    bool holdsValue (const juce::DynamicObject& object, const juce::Identifier& key)
    {
        return object.hasProperty (key) && ! object.getProperty (key).isVoid();
    }
} // namespace

// Requires a processor; process checks for one before calling. Mid or side routing rebuilds the
// stereo pair from one processed and one untouched component. With left 0.8 and right 0.2, mid is
// 0.5 and side 0.3; a mid-only unit that doubles its input gives mid 1.0, hence left 1.3 and right
// 0.7.
void TrackFxChain::processUnit (FxChainUnit& unit, juce::AudioBuffer<float>& view, juce::MidiBuffer& midi) noexcept
{
    // Each setting is read once per call, so an edit made meanwhile takes effect with the next
    // piece and cannot change routing between the split and the rebuild.
    const int routing = juce::jlimit (0, 2, unit.routing.load (relaxed));
    const float inputGain = unit.inputGain.load (relaxed);
    const float outputGain = unit.outputGain.load (relaxed);

    // A single channel has no side component, so it is processed whole whatever the routing says.
    if (routing == 0 || view.getNumChannels() < 2)
    {
        applyGain (view, inputGain);
        unit.processor->processBlock (view, midi);
        applyGain (view, outputGain);
        return;
    }

    const bool midOnly = routing == 1;
    // The builder makes the scratch twice the block size and process passes at most one block, so
    // a built chain finishes in one pass. The minimum of 1 keeps the loop advancing.
    const int piece = juce::jmax (1, midSideScratch.getNumSamples());

    for (int start = 0; start < view.getNumSamples(); start += piece)
    {
        const int n = juce::jmin (piece, view.getNumSamples() - start);
        auto* left = view.getWritePointer (0, start);
        auto* right = view.getWritePointer (1, start);
        auto* kept = midSideScratch.getWritePointer (0);

        // The component that is not processed waits in the scratch while the other one, copied
        // to both channels, goes through the unit.
        for (int i = 0; i < n; ++i)
        {
            const float mid = (left[i] + right[i]) * 0.5f;
            const float side = (left[i] - right[i]) * 0.5f;
            kept[i] = midOnly ? side : mid;
            left[i] = right[i] = midOnly ? mid : side;
        }

        // Refers to the view's own memory, so the unit works in place and nothing is copied back.
        juce::AudioBuffer<float> pair (view.getArrayOfWritePointers(), 2, start, n);
        applyGain (pair, inputGain);
        unit.processor->processBlock (pair, midi);
        applyGain (pair, outputGain);

        for (int i = 0; i < n; ++i)
        {
            // The unit may return different channels even for equal input. Averaging folds them
            // into one component and drops their difference.
            const float processed = (left[i] + right[i]) * 0.5f;

            if (midOnly)
            {
                left[i] = processed + kept[i];
                right[i] = processed - kept[i];
            }
            else
            {
                left[i] = kept[i] + processed;
                right[i] = kept[i] - processed;
            }
        }
    }
}

void TrackFxChain::process (juce::AudioBuffer<float>& buffer, int startSample, int numSamples, juce::MidiBuffer& midi) noexcept
{
    if (numSamples <= 0 || startSample < 0 || buffer.getNumChannels() == 0
        || startSample >= buffer.getNumSamples() || ! hasActiveUnits())
        return;

    // The range is cut at the buffer's end: start 500 with 100 samples in a 512-sample buffer
    // leaves 12.
    const int n = juce::jmin (numSamples, buffer.getNumSamples() - startSample);
    const int channels = juce::jmin (2, buffer.getNumChannels());
    // The processors were built for blockSize, so longer ranges are split: 1200 samples at 512 run
    // as 512, 512 and 176.
    const int piece = juce::jmax (1, blockSize);
    auto* const* channelData = buffer.getArrayOfWritePointers(); // also marks the buffer as not clear

    for (int offset = 0; offset < n; offset += piece)
    {
        const int length = juce::jmin (piece, n - offset);
        juce::AudioBuffer<float> view (channelData, channels, startSample + offset, length);
        // Incoming events are discarded, and each piece starts with an empty list. Events that a
        // unit adds still reach the units after it within the same piece.
        midi.clear();

        for (auto& unit : units)
            if (unit->enabled && unit->processor != nullptr)
                processUnit (*unit, view, midi);

        Audio::ProcessorBase::clearNonFinite (view, channels);
    }
}

bool TrackFxChain::setParameter (const juce::String& unitId, const juce::String& key, float value)
{
    if (unitId.isEmpty() || key.isEmpty() || ! std::isfinite (value))
        return false;

    FxChainUnit* unit = nullptr;

    // The first match wins, so with duplicate ids only the earlier unit can be edited.
    for (auto& candidate : units)
    {
        if (candidate->id == unitId)
        {
            unit = candidate.get();
            break;
        }
    }

    if (unit == nullptr)
        return false;

    // The order decides who owns a key: routing first, then the unit's gains, and the processor
    // only for what neither took. A key that all refuse returns false and leaves dirty as it was.
    if (key == "routing")
        unit->routing.store (routingFrom (value), relaxed);
    else if (! setUnitGain (*unit, key, value)
             && (unit->processor == nullptr || ! unit->processor->setParameter (key, value)))
        return false;

    dirty.store (true);
    return true;
}

juce::String TrackFxChain::getStateJson() const
{
    if (sourceJson.isEmpty() || ! dirty.load())
        return sourceJson;

    // Merging into a fresh parse of the source keeps what the chain does not hold, such as
    // elements dropped while building and unknown fields.
    auto parsed = util::parseJson (sourceJson);

    if (! parsed.isArray())
        return sourceJson;

    auto& elements = *parsed.getArray();

    for (auto& unit : units)
    {
        juce::DynamicObject* object = nullptr;

        // The index comes first because a unit without an id in the source received a generated
        // one, which a search of the source would not find.
        if (juce::isPositiveAndBelow (unit->sourceIndex, elements.size()))
            object = elements.getReference (unit->sourceIndex).getDynamicObject();

        for (int i = 0; object == nullptr && i < elements.size(); ++i)
            if (auto* candidate = elements.getReference (i).getDynamicObject())
                if (candidate->getProperty ("id").toString() == unit->id)
                    object = candidate;

        if (object == nullptr)
            continue;

        auto parametersVar = object->getProperty ("parameters");

        if (parametersVar.getDynamicObject() == nullptr)
        {
            // The new object has to be attached to its element; otherwise the values written below
            // would be lost with the local variable.
            parametersVar = juce::var (new juce::DynamicObject());
            object->setProperty ("parameters", parametersVar);
        }

        auto& parameters = *parametersVar.getDynamicObject();

        if (unit->processor != nullptr)
            unit->processor->writeParameters (parameters);

        const int routing = unit->routing.load (relaxed);

        // Stereo is the default and is not added to parameters that lack the key. If they hold 1
        // and the unit is back at 0, the 0 is written so the old value does not survive.
        if (routing != 0 || holdsValue (parameters, "routing"))
            parameters.setProperty ("routing", routing);

        // Runs after writeParameters, so the unit's gain replaces a value the processor wrote
        // under the same key. A linear gain of 2 is stored as 6.02 dB.
        auto writeGain = [&parameters] (const char* key, float gain)
        {
            if (holdsValue (parameters, key) || std::abs (gain - 1.0f) > unityTolerance)
                parameters.setProperty (key, gainToDecibels (gain));
        };

        if (isCompressorUnit (unit->type))
            writeGain ("makeup", unit->outputGain.load (relaxed));
        else if (isSaturationUnit (unit->type))
            writeGain ("output", unit->outputGain.load (relaxed));
        else if (isLimiterUnit (unit->type))
            writeGain ("gain", unit->inputGain.load (relaxed));
    }

    return juce::JSON::toString (parsed, true, 15);
}

bool TrackFxChain::hasActiveUnits() const noexcept
{
    for (auto& unit : units)
        if (unit->enabled && unit->processor != nullptr)
            return true;

    return false;
}

// Judges the units as they are now, whereas hasTailUnit was settled when the chain was built.
bool TrackFxChain::hasActiveReverb() const noexcept
{
    for (auto& unit : units)
        if (unit->enabled && unit->processor != nullptr && isReverbUnit (unit->type))
            return true;

    return false;
}

// Touches processor state only; gains, routing and the dirty flag stay.
void TrackFxChain::resetUnits()
{
    for (auto& unit : units)
        if (unit->processor != nullptr)
            unit->processor->reset();
}
} // namespace hxv
