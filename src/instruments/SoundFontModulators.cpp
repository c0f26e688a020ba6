/*
 * Turns modulator records into the offsets a note adds to its region's values. The work has two
 * stages: resolving merges the default, instrument and preset records and may allocate, then keeps
 * what a note-on can evaluate in a fixed-size list. Evaluating that list for a key and velocity is
 * plain arithmetic. The second stage relies on the first having dropped sources and destinations
 * it has no case for.
 */
#include "instruments/SoundFontModulators.h"

#include <algorithm>
#include <cmath>

namespace hxv
{
namespace
{
enum Source : uint16_t
{
    noController = 0,
    noteOnVelocity = 2,
    noteOnKey = 3
};

enum Destination : uint16_t
{
    initialFilterFc = 8,
    initialFilterQ = 9,
    modLfoToFilterFc = 10,
    modEnvToFilterFc = 11,
    delayModEnv = 25,
    releaseModEnv = 30,
    delayVolEnv = 33,
    releaseVolEnv = 38,
    initialAttenuation = 48
};

// Within each envelope's run of generators, the sustain's sits between decay and release.
constexpr uint16_t sustainOffset = 4;

// Offsets 0 to 3 keep their place and release, at offset 5, moves down to slot 4, because sustain
// is a level and has no slot. With first = 33, destination 38 gives 5 and then 4. Callers rule out
// sustain beforehand, since its offset would land on decay's slot 3.
int envelopeTimeIndex (uint16_t destination, uint16_t first) noexcept
{
    const int at = destination - first;
    return at < (int) sustainOffset ? at : at - 1;
}

bool isEnvelopeTime (uint16_t destination, uint16_t first, uint16_t last) noexcept
{
    return destination >= first && destination <= last && destination != first + sustainOffset;
}

constexpr uint16_t controllerFlag = 0x80, negativeFlag = 0x100, bipolarFlag = 0x200;
constexpr uint16_t absoluteTransform = 2;

// The velocity-to-attenuation and velocity-to-cutoff modulators every zone has unless it replaces them. The
// second's amount source is the velocity switch, as the common players read the format's description.
const SoundFontModulatorRecord velocityToAttenuation { 0x0502, initialAttenuation, 960, 0, 0 };
// 0x0d02 splits into index 2, the negative flag and type 3, so it yields 1 up to velocity 63 and 0
// from 64. At velocity 63 the cutoff moves by -2400 × 64/127, about -1209; at 64 it stays put.
const SoundFontModulatorRecord velocityToCutoff { 0x0102, initialFilterFc, -2400, 0x0d02, 0 };

// Amount and transform are left out on purpose: a record may change either and still replace the
// one it matches, so an instrument can silence a default with amount 0.
bool sameKind (const SoundFontModulatorRecord& a, const SoundFontModulatorRecord& b) noexcept
{
    return a.source == b.source && a.destination == b.destination && a.amountSource == b.amountSource;
}

bool noteTimeSource (uint16_t source) noexcept
{
    const auto index = source & 0x7f;
    return (source & controllerFlag) == 0 && (source >> 10) <= 3
           && (index == noController || index == noteOnVelocity || index == noteOnKey);
}

bool noteTimeDestination (uint16_t destination) noexcept
{
    return destination == initialFilterFc || destination == initialFilterQ || destination == modLfoToFilterFc
           || destination == modEnvToFilterFc || destination == initialAttenuation
           || isEnvelopeTime (destination, delayModEnv, releaseModEnv) || isEnvelopeTime (destination, delayVolEnv, releaseVolEnv);
}

// The early returns keep log10 away from 0. At velocity 64 the default attenuation source has u =
// 0.496, concave gives about 0.124, and 960 × 0.124 is about 119 centibels.
float concave (float u) noexcept { return u >= 1.0f ? 1.0f : std::clamp (-(40.0f / 96.0f) * std::log10 (1.0f - u), 0.0f, 1.0f); }
float convex (float u) noexcept { return u <= 0.0f ? 0.0f : std::clamp (1.0f + (40.0f / 96.0f) * std::log10 (u), 0.0f, 1.0f); }

float shaped (int type, float u) noexcept
{
    switch (type)
    {
        case 1: return concave (u);
        case 2: return convex (u);
        case 3: return u >= 0.5f ? 1.0f : 0.0f;
        default: return u;
    }
}

/** The source's output for a 7-bit value: 0..1, or -1..1 when bipolar. */
float sourceValue (uint16_t source, int key, int velocity) noexcept
{
    const auto index = source & 0x7f;
    if (index == noController)
        return 1.0f;

    const int raw = index == noteOnVelocity ? velocity : key;
    float u = (float) std::clamp (raw, 0, 127) / 127.0f;
    if ((source & negativeFlag) != 0)
        u = 1.0f - u;

    const int type = source >> 10;
    if ((source & bipolarFlag) == 0)
        return shaped (type, u);
    if (type == 0)
        return 2.0f * u - 1.0f;
    // The curve is mirrored about the midpoint: u = 0.75 gives shaped (0.5) and u = 0.25 gives its
    // negative.
    return u >= 0.5f ? shaped (type, 2.0f * (u - 0.5f)) : -shaped (type, 2.0f * (0.5f - u));
}
} // namespace

// Records are applied in order, so of two of the same kind the later one wins. The range must not
// point into the list itself, because appending may move its storage.
void overrideSoundFontModulators (std::vector<SoundFontModulatorRecord>& list, const SoundFontModulatorRecord* first,
                                  const SoundFontModulatorRecord* last)
{
    for (auto* m = first; m != last; ++m)
    {
        const auto same = std::find_if (list.begin(), list.end(), [m] (const auto& other) { return sameKind (*m, other); });
        if (same != list.end())
            *same = *m;
        else
            list.push_back (*m);
    }
}

SoundFontNoteModulators resolveSoundFontNoteModulators (const std::vector<SoundFontModulatorRecord>& instrument,
                                                        const std::vector<SoundFontModulatorRecord>& preset)
{
    std::vector<SoundFontModulatorRecord> all { velocityToAttenuation, velocityToCutoff };
    overrideSoundFontModulators (all, instrument.data(), instrument.data() + instrument.size());

    // A preset's modulators add to the instrument's of the same kind.
    for (const auto& m : preset)
    {
        const auto same = std::find_if (all.begin(), all.end(), [&m] (const auto& other) { return sameKind (m, other); });
        // Only the amount is summed, saturating at the 16-bit limits (30000 + 10000 gives 32767);
        // the transform stays the instrument's.
        if (same != all.end())
            same->amount = (int16_t) std::clamp ((int) same->amount + m.amount, -32768, 32767);
        else
            all.push_back (m);
    }

    SoundFontNoteModulators out;
    for (const auto& m : all)
    {
        // An unchanged default is skipped here because the engine's gain already covers it;
        // listing it too would apply velocity twice.
        if (sameKind (m, velocityToAttenuation))
        {
            out.engineVelocityGain = m.amount == velocityToAttenuation.amount && m.transform == 0;
            if (out.engineVelocityGain)
                continue;
        }

        // Records without effect or outside the supported sources, destinations and transforms are
        // dropped, as are those beyond capacity, in list order. Accepted destinations reach 48 at
        // most, so the narrowing below loses nothing.
        if (m.amount == 0 || ! noteTimeSource (m.source) || ! noteTimeSource (m.amountSource)
            || ! noteTimeDestination (m.destination) || (m.transform != 0 && m.transform != absoluteTransform)
            || out.count == SoundFontNoteModulators::capacity)
            continue;

        out.list[out.count++] = { m.source, m.amountSource, (uint8_t) m.destination, m.transform == absoluteTransform,
                                  m.amount };
    }
    return out;
}

SoundFontNoteOffsets soundFontNoteOffsets (const SoundFontNoteModulators& modulators, int key, int velocity) noexcept
{
    SoundFontNoteOffsets out;
    for (int i = 0; i < modulators.count; ++i)
    {
        const auto& m = modulators.list[(size_t) i];
        // A source of no controller counts as 1, so a record without an amount source is scaled by
        // its first source alone.
        float value = (float) m.amount * sourceValue (m.source, key, velocity) * sourceValue (m.amountSource, key, velocity);
        if (m.absolute)
            value = std::abs (value);

        switch (m.destination)
        {
            case initialAttenuation: out.attenuationCb += value; break;
            case initialFilterFc: out.filterFc += value; break;
            case initialFilterQ: out.filterQ += value; break;
            case modLfoToFilterFc: out.modLfoToFilterFc += value; break;
            case modEnvToFilterFc: out.modEnvToFilterFc += value; break;
            default:
                if (isEnvelopeTime (m.destination, delayVolEnv, releaseVolEnv))
                    out.volEnv[(size_t) envelopeTimeIndex (m.destination, delayVolEnv)] += value;
                else if (isEnvelopeTime (m.destination, delayModEnv, releaseModEnv))
                    out.modEnv[(size_t) envelopeTimeIndex (m.destination, delayModEnv)] += value;
                break;
        }
    }
    return out;
}
} // namespace hxv
