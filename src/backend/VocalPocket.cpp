/*
 * Turns the vocal settings into a JSON object made by jsonfields::newObject, passing the stored
 * numbers on without clamping or reordering them.
 */
#include "backend/VocalPocket.h"

#include "backend/JsonFields.h"

juce::var VocalPocket::toVar() const
{
    auto result = jsonfields::newObject();
    auto* o = result.getDynamicObject();
    o->setProperty ("enabled", enabled);
    o->setProperty ("carve_lead_in_vocal_bars", carveLeadInVocalBars);
    o->setProperty ("lead_velocity_scale", leadVelocityScale);
    o->setProperty ("mid_density_cap", midDensityCap);
    o->setProperty ("call_response_in_gaps", callResponseInGaps);
    o->setProperty ("vocal_register_midi", juce::Array<juce::var> { vocalRegisterLow, vocalRegisterHigh });

    // An empty hint leaves the key out altogether, so a reader of the object must accept its
    // absence.
    if (keyHint.isNotEmpty())
        o->setProperty ("key_hint", keyHint);

    o->setProperty ("target_headroom_db", targetHeadroomDb);
    return result;
}
