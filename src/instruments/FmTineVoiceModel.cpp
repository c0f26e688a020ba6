#include "instruments/BuiltInSynthVoice.h"

namespace hxv
{
void renderFmTineVoice (SynthVoice& v, const SynthChunkContext&)
{
    v.active = false;
    v.note = -1;
}
} // namespace hxv
