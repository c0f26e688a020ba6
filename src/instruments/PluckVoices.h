#pragma once

#include "instruments/BuiltInSynthVoice.h"

namespace hxv
{
/** The Pluck model renders all of its active voices of a chunk together, side by side in lanes. */
void renderPluckVoices (SynthVoice* const* voices, int numVoices, const SynthChunkContext& context);
} // namespace hxv
