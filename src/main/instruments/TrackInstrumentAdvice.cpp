/*
 * Binds one catalogue's suggestions and the engine's two keep-GM rules into an advice made of
 * plain callables, so that whoever holds it needs none of their headers.
 */
#include "main/instruments/TrackInstrumentAdvice.h"

#include "engine/tracks/TrackNameRules.h"
#include "library/InstrumentCatalog.h"

TrackInstrumentAdvice TrackInstrumentAdvice::fromCatalog (const hxv::InstrumentCatalog& catalog)
{
    TrackInstrumentAdvice advice;
    advice.suggest = [&catalog] (const juce::String& name, const juce::String& genre)
    { return catalog.suggestInstrumentForTrack (name, genre); };
    advice.keepsGmOverBuiltInPreset = hxv::prefersGmOverBuiltInPreset;
    advice.keepsGmOverSampleInstrument = hxv::prefersGmOverSampledItem;
    return advice;
}
