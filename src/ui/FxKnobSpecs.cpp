/*
 * Turns the catalogue's parameter specs into knob descriptions for the effect cards, finds help
 * texts by key and formats knob values. The parameter sets call findParameterHelpText while they
 * are being built, and buildFxKnobSpecs reads the finished sets, so control passes through this
 * code in both directions.
 */
#include "ui/FxKnobSpecs.h"

#include "ui/FxModuleCatalogue.h"

namespace
{
struct HelpRow
{
    const char* key;
    const char* text;
};

// The rows the effect editors look up; the inspectors of other subsystems add theirs here.
const HelpRow helpRows[] = {
    { "drive_db", "Input drive pushed into the clipper ceiling (0 to +24 dB) for louder perceived punch." },
    { "ceiling_db", "Maximum peak ceiling (-12 to 0 dBFS) where clipping or limiting engages." },
    { "knee", "Clipping curve transition from transparent hard-clip (0%) to warm rounded soft-clip (100%)." },
    { "delta_mode",
      "Delta audition: solo ONLY the clipped peaks and harmonic difference removed from the dry signal." },
    { "attack_db", "Transient attack boost or cut (-15 to +15 dB) for crisper drum punch or softer pad onset." },
    { "sustain_db", "Sustain body/tail boost or tighten (-15 to +15 dB) for roomier decay or tighter gating." },
    { "sensitivity_ms", "Fast envelope detector window (1 to 30 ms) governing transient detection responsiveness." },
    { "sc_hpf_hz",
      "Internal sidechain high-pass filter (20 to 500 Hz) so sub-bass does not misfire transient detection." },
    { "width", "Stereo width (0% = mono sum, 100% = unity stereo, 200% = emphasized side image)." },
    { "mid_gain", "Independent center (Mid / L+R) channel gain (-12 to +12 dB)." },
    { "side_gain", "Independent stereo difference (Side / L-R) channel gain (-12 to +12 dB)." },
    { "xo1_hz", "Low-to-Mid crossover split frequency (60 to 500 Hz) separating sub/bass from midrange body." },
    { "xo2_hz", "Mid-to-High crossover split frequency (1 to 8 kHz) separating presence from top-end air." },
};
} // namespace

// An unknown module type still gives knobs, because getFxParameterSpecs falls back to the filter's
// set.
juce::Array<FxKnobSpec> buildFxKnobSpecs (const juce::String& moduleType)
{
    juce::Array<FxKnobSpec> knobs;

    for (const auto& spec : getFxParameterSpecs (moduleType))
    {
        FxKnobSpec knob;
        knob.label = spec.label;
        knob.parameterId = spec.parameterId;
        knob.unitSuffix = spec.unitSuffix;
        knob.minimum = spec.minimum;
        knob.maximum = spec.maximum;
        knob.defaultValue = spec.defaultValue;
        knob.decimals = spec.decimals;
        knob.tooltip = spec.helpText;
        // The spec's single kind becomes two flags; with both false it is a plain knob.
        knob.toggle = spec.kind == FxParameterSpec::toggle;
        knob.choice = spec.kind == FxParameterSpec::choice;
        knob.choiceNames = spec.choiceNames;
        knobs.add (knob);
    }

    return knobs;
}

// Runs inside the first getFxParameterSpecs call, while that function's static table is being
// initialised. It must therefore not call getFxParameterSpecs itself, or it would re-enter that
// initialisation. An empty or unlisted key returns the fallback.
juce::String findParameterHelpText (const juce::String& key, const juce::String& fallback)
{
    if (key.isNotEmpty())
        for (const auto& row : helpRows)
            if (key == row.key)
                return row.text;

    return fallback;
}

// Differs from formatFxValueText only for frequencies from 1000 Hz: 3200 reads "3.2k" here and
// "3.2 kHz" there, while 180 reads "180 Hz" in both.
juce::String formatFxKnobValue (float value, const FxKnobSpec& spec)
{
    // The cards are narrow: kilohertz read "1.2k" there.
    if (!spec.toggle && !spec.choice && spec.unitSuffix == " Hz" && value >= 1000.0f
        && !(spec.parameterId == "xover_hz" && value < 40.0f))
        return juce::String (value / 1000.0f, 1) + "k";

    // Joins the two flags into one kind again for the shared formatter; toggle wins if both are
    // set.
    const int kind = spec.toggle ? FxParameterSpec::toggle : (spec.choice ? FxParameterSpec::choice : FxParameterSpec::knob);
    return formatFxValueText (value, spec.parameterId, spec.unitSuffix, spec.decimals, kind, spec.choiceNames);
}
