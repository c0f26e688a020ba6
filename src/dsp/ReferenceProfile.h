#pragma once

#include "dsp/TonalBalanceAnalyser.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace hxv
{
/** A tonal-balance target: per third-octave band a centre level and a corridor, all relative
    to the mean of bands 6..25 exactly as the analyser's band levels are. */
struct ReferenceProfile
{
    using BandArray = TonalBalanceAnalyser::BandArray;
    using BroadArray = TonalBalanceAnalyser::BroadArray;

    juce::String id;
    juce::String name;
    juce::String category;
    bool isCustom = false;
    BandArray centerDb {};
    BandArray minDb {};
    BandArray maxDb {};
    BroadArray broadCenterDb {};
    BroadArray broadMinDb {};
    BroadArray broadMaxDb {};
    float targetLowEndCrestDb = 11.0f;
};

using AutoMatchGains = std::array<float, 6>;

/** The nine genre targets, in the order the tonal-balance view lists them. */
std::vector<ReferenceProfile> builtInProfiles();

ReferenceProfile makeBuiltInProfile (const juce::String& id, const juce::String& name, const juce::String& category,
                                     const ReferenceProfile::BandArray& shape, float lowToleranceDb,
                                     float midToleranceDb, float highToleranceDb, float lowEndCrestDb);

/** Fills the three broad tables from the band tables; a broad band without members keeps its values. */
void computeBroadBands (ReferenceProfile& profile);

/** The id of the built-in target for a genre text ("modern" when nothing matches). */
juce::String profileIdForGenre (const juce::String& genre);

/** A target between a (t = 0) and b (t = 1). */
ReferenceProfile blendProfiles (const ReferenceProfile& a, const ReferenceProfile& b, float t);

/** A band table read at any frequency, interpolated in log frequency between band centres. */
float curveValueAt (const ReferenceProfile::BandArray& table, float hz);

/** Gentle gain changes for the equaliser's six bands that move the measured levels toward the target. */
AutoMatchGains suggestAutoMatchGains (const ReferenceProfile::BandArray& measuredDb, const ReferenceProfile& target,
                                      const std::array<float, 6>& bandFrequenciesHz, float largestStepDb);
} // namespace hxv
