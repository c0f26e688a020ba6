/*
 * Routes a track's synth settings to the built-in synth while the slot has one, and otherwise
 * keeps parameter and drum voice edits as JSON text in deepParamsJson. Here that text is touched
 * only under deepParamsLock, and an edit parses it, changes one member and writes it back. Macro
 * values live in the slot's own atomics whether or not a synth exists; an edit sets macrosEdited
 * and a return to the preset clears it.
 */
#include "engine/slots/TrackInstrumentSlot.h"

#include "util/Json.h"

#include <cmath>

namespace hxv
{
namespace
{
// NaN is caught first because jlimit's comparisons are false for it and would let it through; it
// becomes the middle value, while 1.7 becomes 1.0.
float clampMacro (float value) noexcept
{
    if (std::isnan (value))
        return 0.5f;
    return juce::jlimit (0.0f, 1.0f, value);
}

juce::var parseObjectOrNew (const juce::String& text)
{
    if (text.isNotEmpty())
    {
        auto parsed = util::parseJson (text);

        // Arrays count as objects to the framework but have no members to set.
        if (parsed.getDynamicObject() != nullptr)
            return parsed;
    }

    return juce::var (new juce::DynamicObject());
}

// The returned var shares its object with the parent by reference count, so a property set on the
// child shows up when the root is written out. The parent must already hold an object. A missing
// member, or one of another kind, is replaced by an empty object.
juce::var childObject (juce::var& parent, const char* name)
{
    auto child = parent[name];

    if (child.getDynamicObject() == nullptr)
    {
        child = juce::var (new juce::DynamicObject());
        parent.getDynamicObject()->setProperty (name, child);
    }

    return child;
}
} // namespace

bool TrackInstrumentSlot::getSynthScopeSamples (float* destination, int count)
{
    if (destination == nullptr || count <= 0)
        return false;

    // The buffer is zeroed on this path too, so a caller that ignores the result still reads
    // silence.
    if (builtInSynth == nullptr || ! builtInSynthActive.load())
    {
        std::fill (destination, destination + count, 0.0f);
        return false;
    }

    builtInSynth->getScopeSamples (destination, count);
    return true;
}

bool TrackInstrumentSlot::setSynthDeepParamsJson (const juce::String& text)
{
    const auto trimmed = text.trim();
    {
        // The inner scope drops the spin lock before the synth is called, so it is held only for
        // the string assignment.
        const juce::SpinLock::ScopedLockType lock (deepParamsLock);
        deepParamsJson = trimmed;
    }
    hasDeepParams = trimmed.isNotEmpty();

    if (builtInSynth != nullptr)
        return builtInSynth->applyDeepParamsJson (trimmed);

    return hasDeepParams;
}

juce::String TrackInstrumentSlot::getSynthDeepParamsJson() const
{
    if (builtInSynth != nullptr)
        return builtInSynth->getDeepParamsJson();

    const juce::SpinLock::ScopedLockType lock (deepParamsLock);
    return deepParamsJson;
}

DrumVoiceSettings TrackInstrumentSlot::getDrumVoiceSettings (int drumIndex) const
{
    if (builtInSynth != nullptr)
        return builtInSynth->getDrumVoiceSettings (drumIndex);

    return {};
}

void TrackInstrumentSlot::setDrumVoiceSettings (int drumIndex, DrumVoiceSettings s)
{
    if (builtInSynth != nullptr)
    {
        builtInSynth->setDrumVoiceSettings (drumIndex, s);
        return;
    }

    const auto name = drumVoiceName (drumIndex);

    if (name.isEmpty())
        return;

    // One lock spans the parse, the edit and the write back; otherwise two edits at once could
    // start from the same text and one would be lost.
    const juce::SpinLock::ScopedLockType lock (deepParamsLock);
    auto root = parseObjectOrNew (deepParamsJson);
    auto drums = childObject (root, "drums");
    auto* drumsObject = drums.getDynamicObject();

    // A neutral voice is stored by removing its entry, not by writing neutral numbers.
    if (s.isNeutral())
    {
        drumsObject->removeProperty (name);
    }
    else
    {
        drumsObject->setProperty (name, s.toVar());
    }

    deepParamsJson = juce::JSON::toString (root, true);
    hasDeepParams = deepParamsJson.isNotEmpty();
}

float TrackInstrumentSlot::getSynthParameter (int index) const
{
    return builtInSynth != nullptr ? builtInSynth->getParamValue (index) : 0.0f;
}

void TrackInstrumentSlot::setSynthParameter (int index, float value)
{
    if (builtInSynth != nullptr)
    {
        builtInSynth->setParamOverride (index, value);
        return;
    }

    const auto key = deepParamName (index);

    if (key.isEmpty())
        return;

    const juce::SpinLock::ScopedLockType lock (deepParamsLock);
    auto root = parseObjectOrNew (deepParamsJson);
    auto params = childObject (root, "params");
    params.getDynamicObject()->setProperty (key, (double) value);
    deepParamsJson = juce::JSON::toString (root, true);
    hasDeepParams = true;
}

void TrackInstrumentSlot::resetMacrosToPreset()
{
    if (builtInSynth != nullptr)
    {
        // The synth resets first and the slot then copies its values, so the atomics follow what
        // the synth reports.
        builtInSynth->resetMacrosToPresetDefaults();
        const auto values = builtInSynth->getMacros();

        for (size_t i = 0; i < 8; ++i)
            macros[i].store (clampMacro (values[i]));
    }
    else
    {
        const juce::ScopedLock sl (slotLock);
        const auto defaults = getPresetMacroDefaults (instrumentId);

        for (size_t i = 0; i < 8; ++i)
            macros[i].store (defaults[i]);
    }

    macrosEdited = false;
}

void TrackInstrumentSlot::setMacros (const float values[8])
{
    float clamped[8];

    for (size_t i = 0; i < 8; ++i)
    {
        clamped[i] = clampMacro (values[i]);
        macros[i].store (clamped[i]);
    }

    macrosEdited = true;

    if (builtInSynth != nullptr)
        builtInSynth->setMacros (clamped);
}

// Indexes outside 0..7 change nothing and give false; without a synth, storing the value already
// counts as success.
bool TrackInstrumentSlot::setMacro (int index, float value)
{
    if (! juce::isPositiveAndBelow (index, 8))
        return false;

    macros[(size_t) index].store (clampMacro (value));
    macrosEdited = true;
    return builtInSynth != nullptr ? builtInSynth->setMacro (index, value) : true;
}

std::array<float, 8> TrackInstrumentSlot::getMacros() const noexcept
{
    std::array<float, 8> values {};

    for (size_t i = 0; i < 8; ++i)
        values[i] = macros[i].load();

    return values;
}
} // namespace hxv
