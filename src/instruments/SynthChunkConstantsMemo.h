#pragma once

#include "instruments/BuiltInSynthVoice.h"

#include <cstring>
#include <new>
#include <type_traits>

namespace hxv
{
/**
    A voice model's constants for one chunk, kept with the figures they were worked out from: the
    preset record (by its generation), the effective macros, the override mask, the rate, the smoothed
    controllers and the glide. While none of these moves, as in most chunks, the next chunk takes the
    constants as they were instead of working out their powers, exponentials and filter settings
    again. One per synthesiser; audio thread only.
*/
class SynthChunkConstantsMemo
{
public:
    /** make (c), worked out again only when the model or one of its figures differs from last time. */
    template <typename Constants>
    const Constants& get (int model, const SynthChunkContext& c, Constants (*make) (const SynthChunkContext&)) noexcept
    {
        static_assert (std::is_trivially_copyable_v<Constants> && std::is_trivially_destructible_v<Constants>);
        static_assert (sizeof (Constants) <= sizeof (storage) && alignof (Constants) <= alignof (Storage));

        // Compared bit for bit, padding included: equal bits give equal constants.
        Key key;
        std::memset (&key, 0, sizeof (key));
        key.model = model;
        key.recordGeneration = c.recordGeneration;
        key.overrideMask = c.overrideMask;
        key.sampleRate = c.sampleRate;
        std::memcpy (key.macros, c.macros, sizeof (key.macros));
        key.modulation = c.modulation;
        key.brightness = c.brightness;
        key.pressure = c.pressure;
        key.glideFactor = c.glideFactor;

        if (! held || std::memcmp (&key, &heldKey, sizeof (key)) != 0)
        {
            ::new (static_cast<void*> (&storage)) Constants (make (c));
            heldKey = key;
            held = true;
        }

        return *std::launder (reinterpret_cast<const Constants*> (&storage));
    }

private:
    struct Key
    {
        int model;
        juce::uint32 recordGeneration;
        juce::uint64 overrideMask;
        double sampleRate;
        float macros[8];
        float modulation, brightness, pressure, glideFactor;
    };

    struct alignas (64) Storage
    {
        unsigned char bytes[1024];
    };

    Key heldKey {};
    bool held = false;
    Storage storage;
};

/** The context's memo's constants, or make (c) in unkept where the context has no memo. */
template <typename Constants>
const Constants& chunkConstantsFor (int model, const SynthChunkContext& c, Constants (*make) (const SynthChunkContext&),
                                    Constants& unkept) noexcept
{
    if (c.constantsMemo != nullptr)
        return c.constantsMemo->get (model, c, make);

    unkept = make (c);
    return unkept;
}
} // namespace hxv
