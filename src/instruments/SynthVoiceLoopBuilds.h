#pragma once

#include "instruments/BuiltInSynthVoice.h"

namespace hxv
{
/** The two builds of a voice model's chunk loop, Body (an ORVANE_SYNTH_LOOP function, so that it is
    compiled into each): the AVX2 one where synthVoiceLoopsUseAvx2() holds, the plain one elsewhere. */
#if ORVANE_SYNTH_AVX2
template <void (*Body) (SynthVoice* const*, int, const SynthChunkContext&)>
ORVANE_SYNTH_AVX2_FUNCTION void runVoiceLoopAvx2 (SynthVoice* const* voices, int numVoices, const SynthChunkContext& c)
{
    Body (voices, numVoices, c);
}
#endif

template <void (*Body) (SynthVoice* const*, int, const SynthChunkContext&)>
void runVoiceLoop (SynthVoice* const* voices, int numVoices, const SynthChunkContext& c)
{
   #if ORVANE_SYNTH_AVX2
    if (synthVoiceLoopsUseAvx2())
    {
        runVoiceLoopAvx2<Body> (voices, numVoices, c);
        return;
    }
   #endif

    Body (voices, numVoices, c);
}
} // namespace hxv
