#include "dsp/TrackFxChain.h"

#include "dsp/FxChainUnitTypes.h"

#include "dsp/AudioTrackChorusProcessor.h"
#include "dsp/AudioTrackFilterProcessor.h"
#include "dsp/ClipperProcessor.h"
#include "dsp/CompressorProcessor.h"
#include "dsp/DelayProcessor.h"
#include "dsp/EQProcessor.h"
#include "dsp/GainProcessor.h"
#include "dsp/LimiterProcessor.h"
#include "dsp/MSProcessor.h"
#include "dsp/MultibandProcessor.h"
#include "dsp/PanProcessor.h"
#include "dsp/ReverbProcessor.h"
#include "dsp/SaturationProcessor.h"
#include "dsp/TransientShaperProcessor.h"

#include <cmath>

namespace hxv
{
namespace
{
    constexpr auto relaxed = std::memory_order_relaxed;

    /** The unit's "parameters": a key counts only when it exists and is not void (JSON null). */
    class UnitParameters
    {
    public:
        explicit UnitParameters (const juce::var& parameters) : object (parameters.getDynamicObject()) {}

        bool has (const char* key) const
        {
            return object != nullptr && object->hasProperty (key) && ! object->getProperty (key).isVoid();
        }

        float get (const char* key, float fallback) const
        {
            return has (key) ? (float) (double) object->getProperty (key) : fallback;
        }

        /** The first key that is present, else the fallback. */
        float get (const char* key, const char* alias, float fallback) const
        {
            return has (key) ? get (key, fallback) : get (alias, fallback);
        }

    private:
        juce::DynamicObject* object;
    };

    float clamped (float value, float low, float high)
    {
        return juce::jlimit (low, high, value);
    }

    /** Wet and dry when the unit gives either, else its "mix" (or the default mix). */
    template <typename SendEffect>
    void applyLevels (SendEffect& effect, const UnitParameters& p, float wet, float dry, float mix)
    {
        if (p.has ("wet") || p.has ("dry"))
        {
            effect.setParameter ("wet", clamped (p.get ("wet", wet), 0.0f, 1.0f));
            effect.setParameter ("dry", clamped (p.get ("dry", dry), 0.0f, 1.0f));
        }
        else
        {
            effect.setMix (clamped (p.get ("mix", mix), 0.0f, 1.0f));
        }
    }

    struct BuiltProcessor
    {
        std::unique_ptr<Audio::ProcessorBase> processor;
        bool hasTail = false;
    };

    // Each branch sets the processor's parameters, its own enabled flag where it has one, and
    // prepares it; unit gains owned by the chain are set on the unit.
    BuiltProcessor makeProcessor (const juce::String& type, const UnitParameters& p, FxChainUnit& unit,
                                  double rate, int blockSize)
    {
        auto isOneOf = [&type] (std::initializer_list<const char*> names) { return isUnitType (type, names); };

        auto prepare = [rate, blockSize] (Audio::ProcessorBase& processor)
        {
            processor.setPlayConfigDetails (2, 2, rate, blockSize);
            processor.prepareToPlay (rate, blockSize);
        };

        if (isOneOf ({ "eq", "equalizer" }))
        {
            auto eq = std::make_unique<Audio::EQProcessor>();
            eq->setParameter ("low_freq", clamped (p.get ("low_freq", 200.0f), 40.0f, 800.0f));
            eq->setParameter ("high_freq", clamped (p.get ("high_freq", 5000.0f), 1200.0f, 16000.0f));
            eq->setParameter ("low_gain", clamped (p.get ("low_gain", 0.0f), -12.0f, 12.0f));
            eq->setParameter ("mid_gain", clamped (p.get ("mid_gain", 0.0f), -12.0f, 12.0f));
            eq->setParameter ("high_gain", clamped (p.get ("high_gain", 0.0f), -12.0f, 12.0f));
            eq->enabled = unit.enabled;
            prepare (*eq);
            return { std::move (eq), false };
        }

        if (isCompressorUnit (type))
        {
            auto compressor = std::make_unique<Audio::CompressorProcessor>();
            compressor->setParameter ("threshold", clamped (p.get ("threshold", -18.0f), -60.0f, 0.0f));
            compressor->setParameter ("ratio", clamped (p.get ("ratio", 4.0f), 1.0f, 20.0f));
            compressor->setParameter ("attack", clamped (p.get ("attack", 12.0f), 0.1f, 100.0f));
            compressor->setParameter ("release", clamped (p.get ("release", 140.0f), 10.0f, 1000.0f));
            compressor->enabled = unit.enabled;
            prepare (*compressor);
            setUnitGain (unit, "makeup", p.get ("makeup", 0.0f));
            return { std::move (compressor), false };
        }

        if (isReverbUnit (type))
        {
            auto reverb = std::make_unique<Audio::ReverbProcessor>();
            const bool hasRoomSize = p.has ("room_size"), hasDecay = p.has ("decay");

            if (hasRoomSize)
                reverb->setRoomSize (clamped (p.get ("room_size", 0.55f), 0.0f, 1.0f));

            if (hasDecay)
                reverb->setDecay (clamped (p.get ("decay", 2.2f), 0.2f, 10.0f));

            if (! hasRoomSize && ! hasDecay)
                reverb->setRoomSize (0.55f, false);

            reverb->setParameter ("damping", clamped (p.get ("damping", 0.45f), 0.0f, 1.0f));

            applyLevels (*reverb, p, 0.3f, 0.7f, 0.28f);

            reverb->setParameter ("width", clamped (p.get ("width", 1.0f), 0.0f, 1.0f));
            reverb->enabled = unit.enabled;
            prepare (*reverb);
            return { std::move (reverb), true };
        }

        if (type == "delay")
        {
            auto delay = std::make_unique<Audio::DelayProcessor>();
            float time = 280.0f;

            for (auto* key : { "time_ms", "time", "delay_time" })
            {
                if (p.has (key))
                {
                    time = p.get (key, time);
                    break;
                }
            }

            delay->setParameter ("time_ms", clamped (time, 1.0f, 2000.0f));
            delay->setParameter ("feedback", clamped (p.get ("feedback", 0.38f), 0.0f, 0.95f));

            applyLevels (*delay, p, 0.3f, 1.0f, 0.3f);

            delay->enabled = unit.enabled;
            prepare (*delay);
            return { std::move (delay), true };
        }

        if (isSaturationUnit (type))
        {
            auto saturation = std::make_unique<Audio::SaturationProcessor>();
            saturation->setParameter ("drive", p.get ("drive", 0.35f));
            saturation->setParameter ("mix", clamped (p.get ("mix", 0.5f), 0.0f, 1.0f));
            saturation->enabled = unit.enabled;
            prepare (*saturation);
            setUnitGain (unit, "output", p.get ("output", "output_db", 0.0f));
            return { std::move (saturation), false };
        }

        if (isLimiterUnit (type))
        {
            auto limiter = std::make_unique<Audio::LimiterProcessor>();
            limiter->setParameter ("ceiling", clamped (p.get ("ceiling", "threshold", -1.0f), -20.0f, 0.0f));
            limiter->setParameter ("release", clamped (p.get ("release", 80.0f), 1.0f, 500.0f));
            limiter->enabled = unit.enabled;
            prepare (*limiter);
            setUnitGain (unit, "gain", p.get ("gain", 0.0f));
            return { std::move (limiter), false };
        }

        if (isOneOf ({ "clipper", "clip" }))
        {
            auto clipper = std::make_unique<Audio::ClipperProcessor>();
            clipper->setParameter ("drive_db", clamped (p.get ("drive_db", "drive", 0.0f), 0.0f, 24.0f));
            clipper->setParameter ("ceiling_db", clamped (p.get ("ceiling_db", "ceiling", -0.3f), -18.0f, 0.0f));
            clipper->setParameter ("knee", clamped (p.get ("knee", 0.35f), 0.0f, 1.0f));
            clipper->setParameter ("mix", clamped (p.get ("mix", 1.0f), 0.0f, 1.0f));
            clipper->setParameter ("output_db", clamped (p.get ("output_db", "output", 0.0f), -12.0f, 12.0f));
            clipper->setParameter ("delta", p.get ("delta", "delta_mode", 0.0f) >= 0.5f ? 1.0f : 0.0f);
            clipper->setParameter ("oversample", p.get ("oversample", 0.0f) >= 0.5f ? 1.0f : 0.0f);
            clipper->enabled = unit.enabled;
            prepare (*clipper);
            return { std::move (clipper), false };
        }

        if (isOneOf ({ "transient", "tran", "transient_shaper" }))
        {
            auto shaper = std::make_unique<Audio::TransientShaperProcessor>();
            shaper->setAttackDb (clamped (p.get ("attack_db", "attack", 0.0f), -18.0f, 18.0f));
            shaper->setSustainDb (clamped (p.get ("sustain_db", "sustain", 0.0f), -18.0f, 18.0f));
            shaper->setSidechainHighPassHz (clamped (p.get ("sc_hpf_hz", 20.0f), 20.0f, 500.0f));
            shaper->setSensitivityMs (clamped (p.get ("sensitivity_ms", 15.0f), 1.0f, 30.0f));
            shaper->setMix (clamped (p.get ("mix", 1.0f), 0.0f, 1.0f));
            shaper->setOutputDb (clamped (p.get ("output_db", "output", 0.0f), -12.0f, 12.0f));
            shaper->enabled = unit.enabled;
            prepare (*shaper);
            return { std::move (shaper), false };
        }

        if (isOneOf ({ "multiband", "xover", "mb" }))
        {
            auto multiband = std::make_unique<Audio::MultibandProcessor>();
            multiband->setCrossoverLowHz (clamped (p.get ("xover_low_hz", "xo1_hz", 180.0f), 60.0f, 600.0f));
            multiband->setCrossoverHighHz (clamped (p.get ("xover_high_hz", "xo2_hz", 3200.0f), 1200.0f, 10000.0f));
            multiband->setLowGainDb (clamped (p.get ("low_gain_db", "low_gain", 0.0f), -60.0f, 12.0f));
            multiband->setMidGainDb (clamped (p.get ("mid_gain_db", "mid_gain", 0.0f), -60.0f, 12.0f));
            multiband->setHighGainDb (clamped (p.get ("high_gain_db", "high_gain", 0.0f), -60.0f, 12.0f));
            multiband->setLowWidth (clamped (p.get ("low_width", 1.0f), 0.0f, 2.0f));
            multiband->setMidWidth (clamped (p.get ("mid_width", 1.0f), 0.0f, 2.0f));
            multiband->setHighWidth (clamped (p.get ("high_width", 1.0f), 0.0f, 2.0f));
            multiband->setSoloBand (Audio::ProcessorBase::roundChoice (p.get ("band_solo", "solo", 0.0f), 0, 3));
            multiband->setLowMute (p.get ("low_mute", 0.0f) >= 0.5f);
            multiband->setMidMute (p.get ("mid_mute", 0.0f) >= 0.5f);
            multiband->setHighMute (p.get ("high_mute", 0.0f) >= 0.5f);
            multiband->enabled = unit.enabled;
            prepare (*multiband);
            return { std::move (multiband), false };
        }

        if (type == "gain")
        {
            auto gain = std::make_unique<Audio::GainProcessor>();
            prepare (*gain);

            if (p.has ("gain_linear"))
                gain->setGainLinear (clamped (p.get ("gain_linear", 1.0f), 0.0f, 4.0f));
            else
                gain->setGainDb (clamped (p.get ("gain_db", "gain", 0.0f), -60.0f, 24.0f));

            gain->reset();
            return { std::move (gain), false };
        }

        if (type == "pan")
        {
            auto pan = std::make_unique<Audio::PanProcessor>();
            prepare (*pan);
            pan->setPan (clamped (p.get ("pan", 0.0f), -1.0f, 1.0f));
            pan->reset();
            return { std::move (pan), false };
        }

        if (isOneOf ({ "ms", "midside", "mid_side", "stereowidth", "stereo_width", "width" }))
        {
            auto ms = std::make_unique<Audio::MSProcessor>();
            ms->setWidth (clamped (p.get ("width", 1.0f), 0.0f, 2.0f));
            ms->setMidGainDb (clamped (p.get ("mid_gain", "mid_gain_db", 0.0f), -12.0f, 12.0f));
            ms->setSideGainDb (clamped (p.get ("side_gain", "side_gain_db", 0.0f), -12.0f, 12.0f));
            ms->setBassMonoHz (p.get ("xover_hz", "bass_mono_hz", 0.0f));
            ms->enabled = unit.enabled;
            prepare (*ms);
            ms->reset();
            return { std::move (ms), false };
        }

        if (type == "filter")
        {
            auto filter = std::make_unique<AudioTrackFilterProcessor>();
            filter->setCutoff (p.get ("cutoff", 0.7f));
            filter->setResonance (clamped (p.get ("resonance", 0.25f), 0.0f, 0.95f));
            filter->setMix (clamped (p.get ("mix", 1.0f), 0.0f, 1.0f));
            prepare (*filter);
            return { std::move (filter), false };
        }

        if (type == "chorus")
        {
            auto chorus = std::make_unique<AudioTrackChorusProcessor>();
            chorus->setRate (clamped (p.get ("rate", 1.2f), 0.05f, 10.0f));
            chorus->setDepth (clamped (p.get ("depth", 0.45f), 0.0f, 1.0f));
            chorus->setMix (clamped (p.get ("mix", 0.35f), 0.0f, 1.0f));
            prepare (*chorus);
            return { std::move (chorus), true };
        }

        return {};
    }
} // namespace

std::shared_ptr<TrackFxChain> buildTrackFxChain (const juce::var& units, double sampleRate, int blockSize)
{
    const auto* elements = units.getArray();

    if (elements == nullptr || elements->isEmpty())
        return nullptr;

    const double rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    const int block = blockSize < 1 ? 512 : juce::jmax (64, blockSize);

    auto chain = std::make_shared<TrackFxChain>();
    chain->sampleRate = rate;
    chain->blockSize = block;
    chain->sourceJson = juce::JSON::toString (units, true, 15);
    chain->midSideScratch.setSize (2, 2 * block);
    chain->units.reserve ((size_t) elements->size());

    for (int i = 0; i < elements->size(); ++i)
    {
        const auto& element = elements->getReference (i);
        const auto type = element.getProperty ("type", {}).toString().trim().toLowerCase();

        if (type.isEmpty())
            continue;

        auto unit = std::make_unique<FxChainUnit>();
        unit->type = type;
        const auto enabled = element.getProperty ("enabled", {});
        unit->enabled = enabled.isVoid() ? true : (bool) enabled;
        unit->id = element.getProperty ("id", {}).toString();

        if (unit->id.isEmpty())
            unit->id = juce::Uuid().toString();

        unit->sourceIndex = i;

        const auto parametersVar = element.getProperty ("parameters", {});
        const UnitParameters parameters (parametersVar.isObject() ? parametersVar : juce::var());

        // Older chains kept "routing" beside "parameters"; it is read there only when
        // "parameters" has none.
        float routing = parameters.get ("routing", 0.0f);

        if (! parameters.has ("routing") && ! element.getProperty ("routing", {}).isVoid())
            routing = (float) (double) element.getProperty ("routing", {});

        unit->routing.store (Audio::ProcessorBase::roundChoice (std::isfinite (routing) ? routing : 0.0f, 0, 2), relaxed);

        auto built = makeProcessor (type, parameters, *unit, rate, block);

        if (built.processor == nullptr)
            continue;

        unit->processor = std::move (built.processor);
        unit->hasTail = built.hasTail;

        if (unit->enabled && unit->hasTail)
            chain->hasTailUnit = true;

        chain->units.push_back (std::move (unit));
    }

    if (chain->units.empty())
        return nullptr;

    return chain;
}
} // namespace hxv
