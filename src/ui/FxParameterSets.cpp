/*
 * Defines the knobs of each effect module: label, parameter id, unit, range, default, decimals and
 * help. The table is built once, on the first getFxParameterSpecs call, and the knob cards and
 * value formatting work from its entries. Help comes from the shared rows where a key is given and
 * is written in place otherwise.
 */
#include "ui/FxKnobSpecs.h"
#include "ui/FxModuleCatalogue.h"

#include <map>

namespace
{
using Kind = FxParameterSpec::Kind;

// The order is minimum, maximum, default, decimals. Numbers convert silently between these
// arguments, so a swapped pair still compiles. The kind stays at the struct's own default unless
// named() sets it.
FxParameterSpec knob (const char* label, const char* id, const char* unit, float lo, float hi, float def, int dec,
                      const juce::String& help)
{
    FxParameterSpec spec;
    // Labels may hold UTF-8 bytes beyond ASCII, which a plain conversion from const char* does not
    // accept.
    spec.label = juce::String::fromUTF8 (label);
    spec.parameterId = id;
    spec.unitSuffix = unit;
    spec.minimum = lo;
    spec.maximum = hi;
    spec.defaultValue = def;
    spec.decimals = dec;
    spec.helpText = help;
    return spec;
}

// Turns a finished knob into a toggle or a choice. The names have to follow the values: a toggle
// shows the first below 0.5 and the second from there on, and a choice uses the rounded value as
// index.
FxParameterSpec named (FxParameterSpec spec, Kind kind, juce::StringArray names)
{
    spec.kind = kind;
    spec.choiceNames = std::move (names);
    return spec;
}

// A key without a help row gives an empty text and no error, so renaming a row means changing its
// uses here too.
juce::String shared (const char* key) { return findParameterHelpText (key, {}); }

// The map keys must be the catalogue's ids, not aliases, because the lookup normalises the type
// first.
std::map<juce::String, std::vector<FxParameterSpec>> buildSets()
{
    std::map<juce::String, std::vector<FxParameterSpec>> sets;

    // The help key is not always the parameter id: "delta" takes its text from the row
    // "delta_mode". The ids and defaults here match the catalogue's starting parameters for this
    // module.
    sets["clipper"] = {
        knob ("DRV dB", "drive_db", " dB", 0, 24, 0, 1, shared ("drive_db")),
        knob ("CEIL", "ceiling_db", " dBFS", -18, 0, -0.3f, 1, shared ("ceiling_db")),
        knob ("KNEE %", "knee", "%", 0, 1, 0.35f, 0, shared ("knee")),
        named (knob ("\xce\x94", "delta", "", 0, 1, 0, 0, shared ("delta_mode")), Kind::toggle, { "OFF", "DELTA" }),
        named (knob ("OS",
                     "oversample",
                     "",
                     0,
                     1,
                     0,
                     0,
                     "Oversampling mode: 1x low latency or 2x anti-aliased clipping."),
               Kind::toggle,
               { "1x", "2x" }),
        knob ("OUT dB", "output_db", " dB", -12, 12, 0, 1, "Post-clipper output trim level (-12 to +12 dB)."),
        knob ("MIX %", "mix", "%", 0, 1, 1, 0, "Dry/wet parallel clipper blend (0% dry to 100% clipped)."),
    };

    // The unit suffixes start with a space because the formatter compares them exactly and appends
    // them as they are: 15 with " ms" reads "15 ms".
    sets["transient"] = {
        knob ("ATK dB", "attack_db", " dB", -18, 18, 0, 1, shared ("attack_db")),
        knob ("SUS dB", "sustain_db", " dB", -18, 18, 0, 1, shared ("sustain_db")),
        knob ("SENS ms", "sensitivity_ms", " ms", 1, 30, 15, 0, shared ("sensitivity_ms")),
        knob ("SC Hz", "sc_hpf_hz", " Hz", 20, 500, 20, 0, shared ("sc_hpf_hz")),
        knob ("OUT dB", "output_db", " dB", -12, 12, 0, 1, "Post-transient shaper output trim (-12 to +12 dB)."),
        knob ("MIX %", "mix", "%", 0, 1, 1, 0, "Dry/wet parallel transient blend (0% dry to 100% wet)."),
    };

    // The crossover's range starts at 0 to leave room for its off position: anything below 40
    // reads "OFF", and 120 reads "120 Hz".
    sets["ms"] = {
        knob ("WID %", "width", "%", 0, 2, 1, 0, shared ("width")),
        knob ("MID dB", "mid_gain", " dB", -12, 12, 0, 1, shared ("mid_gain")),
        knob ("SIDE dB", "side_gain", " dB", -12, 12, 0, 1, shared ("side_gain")),
        knob ("XOVER Hz",
              "xover_hz",
              " Hz",
              0,
              500,
              0,
              0,
              "Bass-mono crossover (OFF or 40 to 500 Hz): keeps low frequencies strictly centered."),
    };

    // The two crossover ranges do not overlap (60 to 600 and 1200 to 10000 Hz), so knobs kept
    // within them cannot put the low split above the high one. The solo choice runs from 0 to 3 to
    // match its four names.
    sets["multiband"] = {
        knob ("XLO Hz", "xover_low_hz", " Hz", 60, 600, 180, 0, shared ("xo1_hz")),
        knob ("XHI Hz", "xover_high_hz", " Hz", 1200, 10000, 3200, 0, shared ("xo2_hz")),
        knob ("LO dB", "low_gain_db", " dB", -18, 12, 0, 1, "Low band output gain (-18 to +12 dB) below XLO Hz."),
        knob ("MID dB",
              "mid_gain_db",
              " dB",
              -18,
              12,
              0,
              1,
              "Mid band output gain (-18 to +12 dB) between XLO and XHI Hz."),
        knob ("HI dB", "high_gain_db", " dB", -18, 12, 0, 1, "High band output gain (-18 to +12 dB) above XHI Hz."),
        knob ("LO W", "low_width", "%", 0, 2, 1, 0, "Low band stereo width (0% mono bass, 100% unity, 200% wide)."),
        knob ("MID W", "mid_width", "%", 0, 2, 1, 0, "Mid band stereo width (0% mono, 100% unity, 200% wide)."),
        knob ("HI W", "high_width", "%", 0, 2, 1, 0, "High band stereo width (0% mono, 100% unity, 200% wide)."),
        named (knob ("SOLO", "band_solo", "", 0, 3, 0, 0, "Solo audition a single crossover band: ALL, LO, MID, or HI."),
               Kind::choice,
               { "ALL", "LO", "MID", "HI" }),
    };

    // "mid_gain" is also an id in the "ms" set, where it means the centre channel. The help is
    // therefore written in place, since the shared row for that key describes the other meaning.
    sets["eq"] = {
        knob ("LO dB", "low_gain", " dB", -12, 12, 0, 1, "Low shelf equalizer gain (-12 to +12 dB)."),
        knob ("MID dB", "mid_gain", " dB", -12, 12, 0, 1, "Midrange peaking equalizer gain (-12 to +12 dB)."),
        knob ("HI dB", "high_gain", " dB", -12, 12, 0, 1, "High shelf equalizer gain (-12 to +12 dB)."),
        knob ("Fc LO", "low_freq", " Hz", 50, 500, 180, 0, "Low shelf corner frequency (50 to 500 Hz)."),
        knob ("Fc HI", "high_freq", " Hz", 1800, 12000, 5000, 0, "High shelf corner frequency (1.8 to 12 kHz)."),
    };

    // createDefaultFxModule writes no starting parameters for this module or the ones below, so a
    // new unit's map does not contain these defaults. The ratio's ":1" unit has its own format, so
    // 4 reads "4.0:1".
    sets["compressor"] = {
        knob ("THR dB", "threshold", " dB", -60, 0, -18, 1, "Compressor threshold (-60 to 0 dB) where gain reduction starts."),
        knob ("RAT :1", "ratio", ":1", 1, 20, 4, 1, "Compression ratio (1:1 bypass to 20:1 heavy limiting)."),
        knob ("ATK ms", "attack", " ms", 0.5f, 100, 12, 1, "Compressor attack time in milliseconds."),
        knob ("REL ms", "release", " ms", 10, 1000, 140, 0, "Compressor release recovery time in milliseconds."),
        knob ("MKUP dB", "makeup", " dB", 0, 24, 2, 1, "Post-compression makeup gain (0 to +24 dB)."),
    };

    // Sizes and blends are fractions shown as percentages: the mix default 0.28 reads "28%".
    sets["reverb"] = {
        knob ("SIZE %", "room_size", "%", 0, 1, 0.55f, 0, "Reverb room size and reflection density."),
        knob ("DEC s", "decay", " s", 0.2f, 10, 2.2f, 1, "Reverb tail decay duration in seconds."),
        knob ("DAMP %", "damping", "%", 0, 1, 0.45f, 0, "High-frequency absorption in the reverb tail."),
        knob ("MIX %", "mix", "%", 0, 1, 0.28f, 0, "Dry/wet stereo reverb blend."),
        knob ("PRED ms", "pre_delay", " ms", 0, 100, 15, 0, "Initial pre-delay time before reverb reflections start."),
    };

    // Feedback ends at 0.92, short of 1, where the repeats would no longer fade.
    sets["delay"] = {
        knob ("TIME ms", "time_ms", " ms", 20, 1200, 280, 0, "Stereo delay echo time in milliseconds."),
        knob ("FB %", "feedback", "%", 0, 0.92f, 0.38f, 0, "Delay feedback regeneration amount."),
        knob ("MIX %", "mix", "%", 0, 1, 0.3f, 0, "Dry/wet stereo delay blend."),
        knob ("HPF Hz", "hp_freq", " Hz", 20, 2000, 160, 0, "Wet delay high-pass filter cutoff."),
        knob ("LPF Hz", "lp_freq", " Hz", 1000, 18000, 6500, 0, "Wet delay low-pass filter cutoff."),
    };

    // Drive is stored as 0 to 100 and so needs "%raw"; with "%" its default 35 would read "3500%".
    // The other percentages in this set are fractions.
    sets["saturation"] = {
        knob ("DRV %", "drive", "%raw", 0, 100, 35, 0, "Analog tape/tube harmonic saturation drive."),
        knob ("MIX %", "mix", "%", 0, 1, 0.5f, 0, "Dry/wet parallel saturation blend."),
        knob ("TONE %", "tone", "%", 0, 1, 0.5f, 0, "Post-saturation tilt tone balance."),
        knob ("OUT dB", "output", " dB", -12, 12, 0, 1, "Post-saturation output trim level."),
    };

    // The id is "ceiling", not the clipper's "ceiling_db", though both use the same help row.
    sets["limiter"] = {
        knob ("CEIL", "ceiling", " dBFS", -12, 0, -1, 1, shared ("ceiling_db")),
        knob ("REL ms", "release", " ms", 10, 500, 80, 0, "Brickwall limiter release recovery time."),
        knob ("GAIN dB", "gain", " dB", 0, 18, 2, 1, "Pre-limiter input drive gain for loudness."),
    };

    // The rate stays far below 1000, so it keeps its one decimal and reads "1.2 Hz" at the
    // default.
    sets["chorus"] = {
        knob ("LFO Hz", "rate", " Hz", 0.1f, 6, 1.2f, 1, "Stereo chorus modulation LFO rate in Hz."),
        knob ("DEP %", "depth", "%", 0, 1, 0.45f, 0, "Stereo chorus pitch-modulation depth."),
        knob ("MIX %", "mix", "%", 0, 1, 0.35f, 0, "Dry/wet stereo chorus blend."),
    };

    // This set has to exist, because getFxParameterSpecs falls back to it for unknown types.
    // Cutoff and resonance are fractions, not Hz or a Q figure: 0.7 reads "70%" and 0.25 reads
    // "25%".
    sets["filter"] = {
        knob ("Fc %", "cutoff", "%", 0.05f, 1, 0.7f, 0, "Insert resonant filter cutoff frequency."),
        knob ("Q", "resonance", "%", 0, 0.95f, 0.25f, 0, "Insert filter resonance peak emphasis."),
        knob ("MIX %", "mix", "%", 0, 1, 1, 0, "Dry/wet filter blend."),
    };

    return sets;
}
} // namespace

// "flt" and " Filter " both reach the set "filter", and so does an unknown name. The returned
// reference points into a static table that is never changed after it is built, so callers may
// keep it.
const std::vector<FxParameterSpec>& getFxParameterSpecs (const juce::String& type)
{
    static const auto sets = buildSets();
    const auto it = sets.find (normaliseFxModuleType (type));
    return it != sets.end() ? it->second : sets.at ("filter");
}
