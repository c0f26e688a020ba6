/*
 * Holds the table of effect unit types that can sit in a chain: their names, editor texts,
 * parameter rows and the builder that makes the processor. A builder reads the unit's parameters
 * through FxUnitParameters, which uses the type's rows to settle aliases, defaults and limits,
 * then hands back a prepared processor. Gains that belong to the unit instead of the processor go
 * through setUnitGain, which looks the type up in this same table. The table is built on first use
 * and stays constant afterwards, so pointers and references to its rows remain valid. The lookups
 * and the range text at the end work from the same rows.
 */
#include "dsp/FxUnitDescriptions.h"

#include "dsp/AudioTrackChorusProcessor.h"
#include "dsp/AudioTrackFilterProcessor.h"
#include "dsp/ClipperProcessor.h"
#include "dsp/CompressorProcessor.h"
#include "dsp/DelayProcessor.h"
#include "dsp/EQProcessor.h"
#include "dsp/FxChainUnitTypes.h"
#include "dsp/GainProcessor.h"
#include "dsp/LimiterProcessor.h"
#include "dsp/MSProcessor.h"
#include "dsp/MultibandProcessor.h"
#include "dsp/PanProcessor.h"
#include "dsp/ReverbProcessor.h"
#include "dsp/SaturationProcessor.h"
#include "dsp/TransientShaperProcessor.h"

#include <cmath>
#include <cstring>
#include <iomanip>
#include <locale>
#include <sstream>

namespace hxv
{
namespace
{
    using P = FxParameterDescription;
    using Parameters = FxUnitParameters;

    // Short names for the kind and reach columns of the table below. The ordinary kind stays
    // written as P::knob, which a row needs when it leaves the kind alone but has to set the reach
    // after it.
    constexpr auto toggle = P::toggle;
    constexpr auto choice = P::choice;
    // These two reaches switch off clamping in FxParameterDescription::clamp, so code that reads
    // such a parameter receives the number as the unit gave it.
    constexpr auto knobOnly = P::knobOnly;
    constexpr auto panelOnly = P::panelOnly;
    // These two reaches mark gains held by the unit. setUnitGain picks the atomic to write by them
    // and refuses keys with another reach.
    constexpr auto outputGain = P::outputGain;
    constexpr auto inputGain = P::inputGain;

    // The stereo layout, rate and block size are set on the processor before prepareToPlay, so
    // that it can already rely on them there.
    void prepare (Audio::ProcessorBase& processor, double rate, int blockSize)
    {
        processor.setPlayConfigDetails (2, 2, rate, blockSize);
        processor.prepareToPlay (rate, blockSize);
    }

    /** Each of the ids set on the processor from its value. */
    void setEach (Audio::ProcessorBase& processor, const FxUnitDescription& type, const Parameters& p,
                  std::initializer_list<const char*> ids)
    {
        // The ids must be exact ids from this type's rows, not aliases. A misspelt one stops at
        // the assertion in parameter() in a debug build and otherwise reads the value of the
        // type's first row.
        for (auto* id : ids)
            processor.setParameter (id, p.value (type.parameter (id)));
    }

    /** Wet and dry when the unit gives either, else its "mix". */
    template <typename SendEffect>
    void applyLevels (SendEffect& effect, const FxUnitDescription& type, const Parameters& p)
    {
        // One of the two is enough to leave the mix unread, and the other then takes its default.
        // A reverb given only wet 0.5 plays wet 0.5 and dry 0.7, while a delay given the same
        // plays dry 1.
        const auto& wet = type.parameter ("wet");
        const auto& dry = type.parameter ("dry");

        if (p.given (wet) || p.given (dry))
        {
            effect.setParameter ("wet", p.value (wet));
            effect.setParameter ("dry", p.value (dry));
        }
        else
        {
            effect.setMix (p.value (type.parameter ("mix")));
        }
    }

    // Shared last step for processors that take their enabled state from the unit. Builders set
    // the parameters first, because a FrameworkProcessor passes its stored values to the dsp
    // inside prepareToPlay and so starts its first block with them. Ownership moves into the
    // result, which leaves the caller's pointer null.
    template <typename Processor>
    BuiltFxProcessor finish (std::unique_ptr<Processor> processor, const FxChainUnit& unit, double rate, int block,
                             bool hasTail)
    {
        processor->enabled = unit.enabled;
        prepare (*processor, rate, block);
        return { std::move (processor), hasTail };
    }

    // The middle band has a gain but no frequency in this list, as the equaliser keeps its peak at
    // 1 kHz.
    BuiltFxProcessor buildEq (const FxUnitDescription& t, const Parameters& p, FxChainUnit& unit, double rate, int block)
    {
        auto eq = std::make_unique<Audio::EQProcessor>();
        setEach (*eq, t, p, { "low_freq", "high_freq", "low_gain", "mid_gain", "high_gain" });
        return finish (std::move (eq), unit, rate, block, false);
    }

    // The processor gets four of the five parameters; makeup is stored on the unit as a linear
    // factor. setUnitGain finds the row through unit.type, so the unit must already carry a type
    // text that resolves to the compressor, or the gain stays as it was. A makeup of 6 dB is
    // stored as 10^(6/20), about 2.0.
    BuiltFxProcessor buildCompressor (const FxUnitDescription& t, const Parameters& p, FxChainUnit& unit, double rate,
                                      int block)
    {
        auto compressor = std::make_unique<Audio::CompressorProcessor>();
        setEach (*compressor, t, p, { "threshold", "ratio", "attack", "release" });
        auto built = finish (std::move (compressor), unit, rate, block, false);
        setUnitGain (unit, "makeup", p.value (t.parameter ("makeup")));
        return built;
    }

    // Room size and decay are tested with given() because a default must not count as a request:
    // each reaches the reverb only when the unit names it. The pre_delay row is panelOnly and is
    // not read here.
    BuiltFxProcessor buildReverb (const FxUnitDescription& t, const Parameters& p, FxChainUnit& unit, double rate,
                                  int block)
    {
        auto reverb = std::make_unique<Audio::ReverbProcessor>();
        const auto& roomSize = t.parameter ("room_size");
        const auto& decay = t.parameter ("decay");

        if (p.given (roomSize))
            reverb->setRoomSize (p.value (roomSize));

        // Decay follows room size, so when a unit gives both, the decay call is the later one.
        // Keep that order, or units that carry both may sound different.
        if (p.given (decay))
            reverb->setDecay (p.value (decay));

        // With neither given, the default room size of 0.55 is used and the decay row's default of
        // 2.2 s never reaches the reverb.
        if (! p.given (roomSize) && ! p.given (decay))
            reverb->setRoomSize (roomSize.defaultValue, false);

        setEach (*reverb, t, p, { "damping" });
        applyLevels (*reverb, t, p);
        setEach (*reverb, t, p, { "width" });
        return finish (std::move (reverb), unit, rate, block, true);
    }

    // Time and feedback come clamped to their rows, so a feedback of 1.2 arrives as 0.95 and the
    // echoes keep falling in level. The hp_freq and lp_freq rows are panelOnly and are not read
    // here.
    BuiltFxProcessor buildDelay (const FxUnitDescription& t, const Parameters& p, FxChainUnit& unit, double rate, int block)
    {
        auto delay = std::make_unique<Audio::DelayProcessor>();
        setEach (*delay, t, p, { "time_ms", "feedback" });
        applyLevels (*delay, t, p);
        return finish (std::move (delay), unit, rate, block, true);
    }

    // The drive row is knobOnly, so a given drive arrives unclamped, on whichever scale the unit
    // used. The tone row is panelOnly and is not read here.
    BuiltFxProcessor buildSaturation (const FxUnitDescription& t, const Parameters& p, FxChainUnit& unit, double rate,
                                      int block)
    {
        auto saturation = std::make_unique<Audio::SaturationProcessor>();
        const auto& drive = t.parameter ("drive");
        // A unit without a drive plays the default on the fraction scale, so its written-back state
        // keeps that scale; 0.35 is the knob's 35%.
        saturation->setParameter ("drive", p.given (drive) ? p.value (drive) : drive.defaultValue / 100.0f);
        setEach (*saturation, t, p, { "mix" });
        auto built = finish (std::move (saturation), unit, rate, block, false);
        // The output trim lives on the unit, as the compressor's makeup does, and is written to
        // outputGain: -6 dB becomes a factor of about 0.5.
        setUnitGain (unit, "output", p.value (t.parameter ("output")));
        return built;
    }

    // The gain row has the inputGain reach, so this level is stored as the unit's input gain and
    // not passed to the limiter. A unit that says "threshold" sets the ceiling through that row's
    // alias.
    BuiltFxProcessor buildLimiter (const FxUnitDescription& t, const Parameters& p, FxChainUnit& unit, double rate,
                                   int block)
    {
        auto limiter = std::make_unique<Audio::LimiterProcessor>();
        setEach (*limiter, t, p, { "ceiling", "release" });
        auto built = finish (std::move (limiter), unit, rate, block, false);
        setUnitGain (unit, "gain", p.value (t.parameter ("gain")));
        return built;
    }

    // Turns a toggle's value into exactly 0 or 1. The toggles read here are knobOnly and arrive
    // unclamped, so 7 gives 1, 0.49 gives 0 and -3 gives 0.
    float switched (const Parameters& p, const FxParameterDescription& parameter)
    {
        return p.value (parameter) >= 0.5f ? 1.0f : 0.0f;
    }

    BuiltFxProcessor buildClipper (const FxUnitDescription& t, const Parameters& p, FxChainUnit& unit, double rate,
                                   int block)
    {
        auto clipper = std::make_unique<Audio::ClipperProcessor>();
        setEach (*clipper, t, p, { "drive_db", "ceiling_db", "knee", "mix", "output_db" });
        // delta and oversample stay out of the list above because setEach would pass on their raw,
        // unclamped values.
        clipper->setParameter ("delta", switched (p, t.parameter ("delta")));
        clipper->setParameter ("oversample", switched (p, t.parameter ("oversample")));
        return finish (std::move (clipper), unit, rate, block, false);
    }

    // This processor is set through typed setters instead of string keys. The values are still
    // clamped by their rows, so an attack_db of 40 arrives as 18.
    BuiltFxProcessor buildTransient (const FxUnitDescription& t, const Parameters& p, FxChainUnit& unit, double rate,
                                     int block)
    {
        auto shaper = std::make_unique<Audio::TransientShaperProcessor>();
        shaper->setAttackDb (p.value (t.parameter ("attack_db")));
        shaper->setSustainDb (p.value (t.parameter ("sustain_db")));
        shaper->setSidechainHighPassHz (p.value (t.parameter ("sc_hpf_hz")));
        shaper->setSensitivityMs (p.value (t.parameter ("sensitivity_ms")));
        shaper->setMix (p.value (t.parameter ("mix")));
        shaper->setOutputDb (p.value (t.parameter ("output_db")));
        return finish (std::move (shaper), unit, rate, block, false);
    }

    BuiltFxProcessor buildMultiband (const FxUnitDescription& t, const Parameters& p, FxChainUnit& unit, double rate,
                                     int block)
    {
        auto multiband = std::make_unique<Audio::MultibandProcessor>();
        multiband->setCrossoverLowHz (p.value (t.parameter ("xover_low_hz")));
        multiband->setCrossoverHighHz (p.value (t.parameter ("xover_high_hz")));
        multiband->setLowGainDb (p.value (t.parameter ("low_gain_db")));
        multiband->setMidGainDb (p.value (t.parameter ("mid_gain_db")));
        multiband->setHighGainDb (p.value (t.parameter ("high_gain_db")));
        multiband->setLowWidth (p.value (t.parameter ("low_width")));
        multiband->setMidWidth (p.value (t.parameter ("mid_width")));
        multiband->setHighWidth (p.value (t.parameter ("high_width")));
        // band_solo is knobOnly and therefore unclamped, so its limits are handed to roundChoice.
        // The numbers 0 to 3 follow the order of the row's options, ALL, LO, MID and HI; a new
        // option needs both places changed.
        multiband->setSoloBand (Audio::ProcessorBase::roundChoice (p.value (t.parameter ("band_solo")), 0, 3));
        // The mutes are unclamped toggles as well, and count as on from 0.5 upwards.
        multiband->setLowMute (p.value (t.parameter ("low_mute")) >= 0.5f);
        multiband->setMidMute (p.value (t.parameter ("mid_mute")) >= 0.5f);
        multiband->setHighMute (p.value (t.parameter ("high_mute")) >= 0.5f);
        return finish (std::move (multiband), unit, rate, block, false);
    }

    // Gain and pan have no enabled switch of their own.
    BuiltFxProcessor buildGain (const FxUnitDescription& t, const Parameters& p, FxChainUnit&, double rate, int block)
    {
        // Here the order differs from finish(): the processor is prepared first, then given its
        // gain, then reset.
        auto gain = std::make_unique<Audio::GainProcessor>();
        prepare (*gain, rate, block);
        const auto& linear = t.parameter ("gain_linear");

        // A linear gain wins over decibels even when the unit has both. Testing given() instead of
        // the value keeps a plain gain_db unit from being overruled by the linear default of 1.
        if (p.given (linear))
            gain->setGainLinear (p.value (linear));
        else
            gain->setGainDb (p.value (t.parameter ("gain_db")));

        // The reset has to follow the setter, so that it runs with the new gain in place and not
        // with the one from construction.
        gain->reset();
        return { std::move (gain), false };
    }

    // Follows the same order as the gain builder: prepare, set, then reset with the new position
    // in place.
    BuiltFxProcessor buildPan (const FxUnitDescription& t, const Parameters& p, FxChainUnit&, double rate, int block)
    {
        auto pan = std::make_unique<Audio::PanProcessor>();
        prepare (*pan, rate, block);
        pan->setPan (p.value (t.parameter ("pan")));
        pan->reset();
        return { std::move (pan), false };
    }

    BuiltFxProcessor buildMidSide (const FxUnitDescription& t, const Parameters& p, FxChainUnit& unit, double rate,
                                   int block)
    {
        auto ms = std::make_unique<Audio::MSProcessor>();
        ms->setWidth (p.value (t.parameter ("width")));
        ms->setMidGainDb (p.value (t.parameter ("mid_gain")));
        ms->setSideGainDb (p.value (t.parameter ("side_gain")));
        ms->setBassMonoHz (p.value (t.parameter ("xover_hz")));
        auto built = finish (std::move (ms), unit, rate, block, false);
        // The reset goes through built.processor because finish() has moved the pointer out of ms,
        // which is null by now.
        built.processor->reset();
        return built;
    }

    // Takes nothing from the unit itself, only from its parameters. The cutoff row is knobOnly and
    // passes through as given, while resonance and mix are held to their ranges, so a resonance of
    // 2 arrives as 0.95.
    BuiltFxProcessor buildFilter (const FxUnitDescription& t, const Parameters& p, FxChainUnit&, double rate, int block)
    {
        auto filter = std::make_unique<AudioTrackFilterProcessor>();
        filter->setCutoff (p.value (t.parameter ("cutoff")));
        filter->setResonance (p.value (t.parameter ("resonance")));
        filter->setMix (p.value (t.parameter ("mix")));
        prepare (*filter, rate, block);
        return { std::move (filter), false };
    }

    // Like the filter, it reads nothing from the unit itself, but it is reported as having a tail.
    BuiltFxProcessor buildChorus (const FxUnitDescription& t, const Parameters& p, FxChainUnit&, double rate, int block)
    {
        auto chorus = std::make_unique<AudioTrackChorusProcessor>();
        chorus->setRate (p.value (t.parameter ("rate")));
        chorus->setDepth (p.value (t.parameter ("depth")));
        chorus->setMix (p.value (t.parameter ("mix")));
        prepare (*chorus, rate, block);
        return { std::move (chorus), true };
    }

    // Group headings shared by the rows below. Gain and pan carry a null group and title, so code
    // that shows these texts must allow for null.
    constexpr const char* dynamics = "DYNAMICS";
    constexpr const char* tone = "TONE";
    constexpr const char* stereo = "STEREO / SPLIT";
    constexpr const char* space = "SPACE / COLOR";

    // Labels are UTF-8. A parameter without a label is read by the builder but has no knob.
    std::vector<FxUnitDescription> describeTypes()
    {
        // Rows are filled by position, so a parameter that sets its reach must spell out the kind
        // and options before it, as in P::knob, {}, outputGain. The numbers after the unit begin
        // with minimum, maximum and default. A "%" row holds fractions (0.35 is 35%), while "%raw"
        // already counts in percent. Type ids and aliases must be lower case without outer blanks
        // to match any spelling, and must not repeat across types. Parameter keys need to be
        // unique only within their type: low_gain is an id in eq and an alias in multiband.
        return {
            { "clipper", { "clip" }, "CLIP", "Clipper", 0xFFFF5252, dynamics, "CLIP - Peak Clipper", true,
              {
                  { "drive_db", { "drive" }, "DRV dB", " dB", 0, 24, 0, 1,
                    "Input drive pushed into the clipper ceiling for louder perceived punch." },
                  { "ceiling_db", { "ceiling" }, "CEIL", " dBFS", -18, 0, -0.3f, 1,
                    "Maximum peak ceiling where clipping engages." },
                  { "knee", {}, "KNEE %", "%", 0, 1, 0.35f, 0,
                    "Clipping curve transition from transparent hard-clip (0%) to warm rounded soft-clip (100%)." },
                  { "delta", { "delta_mode" }, "\xce\x94", "", 0, 1, 0, 0,
                    "Delta audition: solo ONLY the clipped peaks and harmonic difference removed from the dry signal.",
                    toggle, { "OFF", "DELTA" }, knobOnly },
                  { "oversample", {}, "OS", "", 0, 1, 0, 0,
                    "Oversampling mode: 1x low latency or 2x anti-aliased clipping.", toggle, { "1x", "2x" }, knobOnly },
                  { "output_db", { "output" }, "OUT dB", " dB", -12, 12, 0, 1, "Post-clipper output trim level." },
                  { "mix", {}, "MIX %", "%", 0, 1, 1, 0, "Dry/wet parallel clipper blend (0% dry to 100% clipped)." },
              },
              buildClipper },
            { "compressor", { "comp" }, "CMP", "Comp", 0xFFFFC35F, dynamics, "CMP - Compressor", false,
              {
                  { "threshold", {}, "THR dB", " dB", -60, 0, -18, 1, "Compressor threshold where gain reduction starts." },
                  { "ratio", {}, "RAT :1", ":1", 1, 20, 4, 1, "Compression ratio (1:1 bypass to 20:1 heavy limiting)." },
                  { "attack", {}, "ATK ms", " ms", 0.1f, 100, 12, 1, "Compressor attack time in milliseconds." },
                  { "release", {}, "REL ms", " ms", 10, 1000, 140, 0, "Compressor release recovery time in milliseconds." },
                  { "makeup", {}, "MKUP dB", " dB", -12, 24, 0, 1, "Post-compression makeup gain.", P::knob, {},
                    outputGain },
              },
              buildCompressor },
            { "transient", { "tran", "transient_shaper" }, "TRAN", "Transient", 0xFFAEEA00, dynamics,
              "TRAN - Transient Shaper", true,
              {
                  { "attack_db", { "attack" }, "ATK dB", " dB", -18, 18, 0, 1,
                    "Transient attack boost or cut for crisper drum punch or softer pad onset." },
                  { "sustain_db", { "sustain" }, "SUS dB", " dB", -18, 18, 0, 1,
                    "Sustain body/tail boost or tighten for roomier decay or tighter gating." },
                  { "sensitivity_ms", {}, "SENS ms", " ms", 1, 30, 15, 0,
                    "Fast envelope detector window governing transient detection responsiveness." },
                  { "sc_hpf_hz", {}, "SC Hz", " Hz", 20, 500, 20, 0,
                    "Internal sidechain high-pass filter so sub-bass does not misfire transient detection." },
                  { "output_db", { "output" }, "OUT dB", " dB", -12, 12, 0, 1, "Post-transient shaper output trim." },
                  { "mix", {}, "MIX %", "%", 0, 1, 1, 0, "Dry/wet parallel transient blend (0% dry to 100% wet)." },
              },
              buildTransient },
            { "limiter", { "lim" }, "LIM", "Limiter", 0xFFF5E060, dynamics, "LIM - Brickwall Limiter", false,
              {
                  { "ceiling", { "threshold" }, "CEIL", " dBFS", -20, 0, -1, 1,
                    "Maximum peak ceiling where limiting engages." },
                  { "release", {}, "REL ms", " ms", 1, 500, 80, 0, "Brickwall limiter release recovery time." },
                  { "gain", {}, "GAIN dB", " dB", 0, 18, 0, 1, "Pre-limiter input drive gain for loudness.", P::knob, {},
                    inputGain },
              },
              buildLimiter },
            { "eq", { "equalizer" }, "EQ", "EQ", 0xFF4FC3F7, tone, "EQ - 3-Band Parametric EQ", false,
              {
                  { "low_gain", {}, "LO dB", " dB", -12, 12, 0, 1, "Low shelf equalizer gain." },
                  { "mid_gain", {}, "MID dB", " dB", -12, 12, 0, 1, "Midrange peaking equalizer gain." },
                  { "high_gain", {}, "HI dB", " dB", -12, 12, 0, 1, "High shelf equalizer gain." },
                  { "low_freq", {}, "Fc LO", " Hz", 40, 800, 200, 0, "Low shelf corner frequency." },
                  { "high_freq", {}, "Fc HI", " Hz", 1200, 16000, 5000, 0, "High shelf corner frequency." },
              },
              buildEq },
            { "filter", { "flt" }, "FLT", "Filter", 0xFF38BDF8, tone, "FLT - Resonant Filter", false,
              {
                  { "cutoff", {}, "Fc %", "%", 0.05f, 1, 0.7f, 0, "Insert resonant filter cutoff frequency.", P::knob, {},
                    knobOnly },
                  { "resonance", {}, "Q", "%", 0, 0.95f, 0.25f, 0, "Insert filter resonance peak emphasis." },
                  { "mix", {}, "MIX %", "%", 0, 1, 1, 0, "Dry/wet filter blend." },
              },
              buildFilter },
            { "ms", { "m/s", "midside", "mid_side", "stereowidth", "stereo_width", "width" }, "M/S", "Mid/Side",
              0xFF26C6DA, stereo, "M/S - Mid/Side Utility", true,
              {
                  { "width", {}, "WID %", "%", 0, 2, 1, 0,
                    "Stereo width (0% = mono sum, 100% = unity stereo, 200% = emphasized side image)." },
                  { "mid_gain", { "mid_gain_db" }, "MID dB", " dB", -12, 12, 0, 1,
                    "Independent center (Mid / L+R) channel gain." },
                  { "side_gain", { "side_gain_db" }, "SIDE dB", " dB", -12, 12, 0, 1,
                    "Independent stereo difference (Side / L-R) channel gain." },
                  { "xover_hz", { "bass_mono_hz" }, "XOVER Hz", " Hz", 0, 500, 0, 0,
                    "Bass-mono crossover (OFF below 40 Hz): keeps low frequencies strictly centered.", P::knob, {},
                    knobOnly },
              },
              buildMidSide },
            { "multiband", { "xover", "mb" }, "XOVER", "Multiband", 0xFFAB47BC, stereo, "XOVER - 3-Band Multiband", true,
              {
                  { "xover_low_hz", { "xo1_hz" }, "XLO Hz", " Hz", 60, 600, 180, 0,
                    "Low-to-Mid crossover split frequency separating sub/bass from midrange body." },
                  { "xover_high_hz", { "xo2_hz" }, "XHI Hz", " Hz", 1200, 10000, 3200, 0,
                    "Mid-to-High crossover split frequency separating presence from top-end air." },
                  { "low_gain_db", { "low_gain" }, "LO dB", " dB", -60, 12, 0, 1, "Low band output gain below XLO Hz." },
                  { "mid_gain_db", { "mid_gain" }, "MID dB", " dB", -60, 12, 0, 1,
                    "Mid band output gain between XLO and XHI Hz." },
                  { "high_gain_db", { "high_gain" }, "HI dB", " dB", -60, 12, 0, 1, "High band output gain above XHI Hz." },
                  { "low_width", {}, "LO W", "%", 0, 2, 1, 0, "Low band stereo width (0% mono bass, 100% unity, 200% wide)." },
                  { "mid_width", {}, "MID W", "%", 0, 2, 1, 0, "Mid band stereo width (0% mono, 100% unity, 200% wide)." },
                  { "high_width", {}, "HI W", "%", 0, 2, 1, 0, "High band stereo width (0% mono, 100% unity, 200% wide)." },
                  { "band_solo", { "solo" }, "SOLO", "", 0, 3, 0, 0,
                    "Solo audition a single crossover band: ALL, LO, MID, or HI.", choice, { "ALL", "LO", "MID", "HI" },
                    knobOnly },
                  { "low_mute", {}, "", "", 0, 1, 0, 0, "Mutes the low band.", toggle, {}, knobOnly },
                  { "mid_mute", {}, "", "", 0, 1, 0, 0, "Mutes the mid band.", toggle, {}, knobOnly },
                  { "high_mute", {}, "", "", 0, 1, 0, 0, "Mutes the high band.", toggle, {}, knobOnly },
              },
              buildMultiband },
            { "saturation", { "sat", "distortion", "tape" }, "SAT", "Sat", 0xFFFF7043, space, "SAT - Analog Saturation",
              false,
              {
                  { "drive", {}, "DRV %", "%raw", 0, 100, 35, 0, "Analog tape/tube harmonic saturation drive.", P::knob,
                    {}, knobOnly },
                  { "mix", {}, "MIX %", "%", 0, 1, 0.5f, 0, "Dry/wet parallel saturation blend." },
                  { "tone", {}, "TONE %", "%", 0, 1, 0.5f, 0, "Post-saturation tilt tone balance.", P::knob, {},
                    panelOnly },
                  { "output", { "output_db" }, "OUT dB", " dB", -12, 12, 0, 1, "Post-saturation output trim level.",
                    P::knob, {}, outputGain },
              },
              buildSaturation },
            { "reverb", { "rev" }, "REV", "Reverb", 0xFF7E57C2, space, "REV - Stereo Reverb", false,
              {
                  { "room_size", {}, "SIZE %", "%", 0, 1, 0.55f, 0, "Reverb room size and reflection density." },
                  { "decay", {}, "DEC s", " s", 0.2f, 10, 2.2f, 1, "Reverb tail decay duration in seconds." },
                  { "damping", {}, "DAMP %", "%", 0, 1, 0.45f, 0, "High-frequency absorption in the reverb tail." },
                  { "mix", {}, "MIX %", "%", 0, 1, 0.28f, 0, "Dry/wet stereo reverb blend." },
                  { "pre_delay", {}, "PRED ms", " ms", 0, 100, 15, 0,
                    "Initial pre-delay time before reverb reflections start.", P::knob, {}, panelOnly },
                  { "wet", {}, "", "%", 0, 1, 0.3f, 0, "Wet level; with dry, it replaces the mix." },
                  { "dry", {}, "", "%", 0, 1, 0.7f, 0, "Dry level; with wet, it replaces the mix." },
                  { "width", {}, "", "%", 0, 1, 1, 0, "Stereo width of the tail." },
              },
              buildReverb },
            { "delay", { "dly" }, "DLY", "Delay", 0xFF29B6F6, space, "DLY - Stereo Delay", false,
              {
                  { "time_ms", { "time", "delay_time" }, "TIME ms", " ms", 1, 2000, 280, 0,
                    "Stereo delay echo time in milliseconds." },
                  { "feedback", {}, "FB %", "%", 0, 0.95f, 0.38f, 0, "Delay feedback regeneration amount." },
                  { "mix", {}, "MIX %", "%", 0, 1, 0.3f, 0, "Dry/wet stereo delay blend." },
                  { "hp_freq", {}, "HPF Hz", " Hz", 20, 2000, 160, 0, "Wet delay high-pass filter cutoff.", P::knob, {},
                    panelOnly },
                  { "lp_freq", {}, "LPF Hz", " Hz", 1000, 18000, 6500, 0, "Wet delay low-pass filter cutoff.", P::knob,
                    {}, panelOnly },
                  { "wet", {}, "", "%", 0, 1, 0.3f, 0, "Wet level; with dry, it replaces the mix." },
                  { "dry", {}, "", "%", 0, 1, 1, 0, "Dry level; with wet, it replaces the mix." },
              },
              buildDelay },
            { "chorus", { "chr" }, "CHR", "Chorus", 0xFFF48FB1, space, "CHR - Stereo Chorus", false,
              {
                  { "rate", {}, "LFO Hz", " Hz", 0.05f, 10, 1.2f, 1, "Stereo chorus modulation LFO rate in Hz." },
                  { "depth", {}, "DEP %", "%", 0, 1, 0.45f, 0, "Stereo chorus pitch-modulation depth." },
                  { "mix", {}, "MIX %", "%", 0, 1, 0.35f, 0, "Dry/wet stereo chorus blend." },
              },
              buildChorus },
            // Gain and pan come only from chains the agent or the backend writes; the editors have no tile for them.
            { "gain", {}, "", "Gain", 0, nullptr, nullptr, false,
              {
                  { "gain_db", { "gain" }, "", " dB", -60, 24, 0, 1, "Gain in decibels." },
                  { "gain_linear", {}, "", "", 0, 4, 1, 2, "Linear gain; when given, it replaces the decibels." },
              },
              buildGain },
            { "pan", {}, "", "Pan", 0, nullptr, nullptr, false,
              {
                  { "pan", {}, "", "", -1, 1, 0, 2, "Constant-power pan, -1 left to +1 right." },
              },
              buildPan },
        };
    }

    // The classic locale keeps the decimal point a point whatever the program's global locale is.
    // Six significant digits hide the float's rounding error and drop trailing zeros: 0.05f prints
    // as 0.05 and 16.0 as 16.
    juce::String number (double value)
    {
        std::ostringstream out;
        out.imbue (std::locale::classic());
        out << std::setprecision (6) << value;
        return out.str();
    }

    // Adds the plus sign that the stream leaves out: 12 becomes +12, -60 keeps its own minus and 0
    // stays bare.
    juce::String decibels (float value)
    {
        return (value > 0.0f ? "+" : "") + number (value);
    }
} // namespace

// The limits of a knobOnly or panelOnly row describe the control and do not bind the stored value:
// a filter cutoff of 2 stays 2, while a filter mix of 2 becomes 1. Code that reads such a row has
// to bring the value into range itself where that matters.
float FxParameterDescription::clamp (float value) const noexcept
{
    return reach == knobOnly || reach == panelOnly ? value : juce::jlimit (minimum, maximum, value);
}

// A var that holds no object gives a null pointer here. has() checks for that, so such a unit
// simply plays its defaults.
FxUnitParameters::FxUnitParameters (const juce::var& parameters) : object (parameters.getDynamicObject()) {}

// A key that is present but void, as a JSON null is after parsing, counts as absent and lets an
// alias or the default take over.
bool FxUnitParameters::has (const char* key) const
{
    return object != nullptr && object->hasProperty (key) && ! object->getProperty (key).isVoid();
}

float FxUnitParameters::get (const char* key, float fallback) const
{
    // The conversion goes through var's double, so a boolean true reads as 1 and a numeric string
    // as its number. That lets toggles be written as booleans and still pass the 0.5 test.
    return has (key) ? (float) (double) object->getProperty (key) : fallback;
}

// Tells whether the unit names the parameter by id or alias, whatever the value: a given value
// equal to the default still counts. Builders need this where value() alone could not tell a
// request from a fallback.
bool FxUnitParameters::given (const FxParameterDescription& parameter) const
{
    if (has (parameter.id))
        return true;

    for (auto* alias : parameter.aliases)
        if (has (alias))
            return true;

    return false;
}

// The id wins, then the first alias present in row order, then the default, and the result is
// clamped in each case. With the clipper's drive_db row, 6 under drive_db and 30 under drive gives
// 6; 30 under drive alone gives 24. The keys tested must stay the same as in given(), or a
// parameter could count as given and still yield its default.
float FxUnitParameters::value (const FxParameterDescription& parameter) const
{
    if (has (parameter.id))
        return parameter.clamp (get (parameter.id, parameter.defaultValue));

    for (auto* alias : parameter.aliases)
        if (has (alias))
            return parameter.clamp (get (alias, parameter.defaultValue));

    return parameter.clamp (parameter.defaultValue);
}

// For ids written in the code, so it matches ids alone and treats a miss as a programming error.
// Keys that come from outside belong in findParameter, which knows aliases and can return null.
const FxParameterDescription& FxUnitDescription::parameter (const char* parameterId) const
{
    for (const auto& candidate : parameters)
        if (std::strcmp (candidate.id, parameterId) == 0)
            return candidate;

    jassertfalse;
    // Gives the reference something to refer to when assertions are off. It relies on the type
    // having at least one parameter, so a row with an empty list must not be added.
    return parameters.front();
}

// Two passes, so that an id is found before any alias, even an alias in an earlier row. Matching
// is case-sensitive, and the pointer refers into this description's own list.
const FxParameterDescription* FxUnitDescription::findParameter (const juce::String& key) const
{
    for (const auto& candidate : parameters)
        if (key == candidate.id)
            return &candidate;

    for (const auto& candidate : parameters)
        for (auto* alias : candidate.aliases)
            if (key == alias)
                return &candidate;

    return nullptr;
}

const std::vector<FxUnitDescription>& getFxUnitDescriptions()
{
    // The first call builds the table and allocates; later calls return the same object.
    // Initialisation of a local static is thread-safe. Builders may reach this function again
    // through setUnitGain, which works because they run after the table is complete; calling it
    // from describeTypes() would re-enter the initialisation.
    static const auto types = describeTypes();
    return types;
}

namespace
{
    // Compares id and aliases type by type, so the earlier type would win if two shared a name.
    // This differs from findParameter, where ids come first across all rows.
    const FxUnitDescription* findExactly (const juce::String& text)
    {
        for (const auto& description : getFxUnitDescriptions())
        {
            if (text == description.id)
                return &description;

            for (auto* alias : description.aliases)
                if (text == alias)
                    return &description;
        }

        return nullptr;
    }
} // namespace

const FxUnitDescription* findFxUnitDescription (const juce::String& type)
{
    // A built unit's type is already trimmed and lower case: found without a copy.
    if (const auto* description = findExactly (type))
        return description;

    // Only text that failed the exact match pays for the new strings: " COMP " becomes "comp" and
    // finds the compressor. An unknown type also takes this path and ends in nullptr, which
    // callers must check.
    return findExactly (type.trim().toLowerCase());
}

// Builds the range text from the row's own limits, so it follows when a limit changes. Toggles and
// choices give an empty string, since their options say more than numbers would.
juce::String describeFxParameterRange (const FxParameterDescription& parameter)
{
    if (parameter.kind != FxParameterDescription::knob)
        return {};

    const juce::String unit (parameter.unit);
    const auto lo = parameter.minimum, hi = parameter.maximum;

    // Fractions are shown as whole percentages: the filter cutoff's 0.05 to 1 reads "5% to 100%"
    // and a width of 0 to 2 reads "0% to 200%".
    if (unit == "%")
        return number (std::round (lo * 100.0f)) + "% to " + number (std::round (hi * 100.0f)) + "%";

    // These limits are percentages already, so they are not multiplied: drive reads "0% to 100%".
    if (unit == "%raw")
        return number (lo) + "% to " + number (hi) + "%";

    if (unit == ":1")
        return number (lo) + ":1 to " + number (hi) + ":1";

    // The unit appears once, after the upper limit, and brings its own leading space: "-60 to +12
    // dB" for a multiband gain, "-18 to 0 dBFS" for the clipper ceiling.
    if (unit == " dB" || unit == " dBFS")
        return decibels (lo) + " to " + decibels (hi) + unit;

    // Ranges that reach 1000 Hz switch to kHz, for both ends or for the upper one alone: 1200 to
    // 16000 reads "1.2 to 16 kHz", 20 to 2000 reads "20 Hz to 2 kHz". Lower ranges such as 40 to
    // 800 fall through to the plain form, "40 to 800 Hz".
    if (unit == " Hz" && hi >= 1000.0f)
        return lo >= 1000.0f ? number (lo / 1000.0f) + " to " + number (hi / 1000.0f) + " kHz"
                             : number (lo) + " Hz to " + number (hi / 1000.0f) + " kHz";

    // Covers the remaining units and rows without one: "0.1 to 100 ms" for the compressor's
    // attack, "-1 to 1" for pan.
    return number (lo) + " to " + number (hi) + unit;
}
} // namespace hxv
