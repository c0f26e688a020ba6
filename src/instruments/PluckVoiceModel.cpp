#include "instruments/BuiltInSynthVoice.h"

namespace hxv
{
void excitePluckString (SynthVoice&, const SynthChunkContext&, int, float) {}

void setPluckBody (SynthVoice& v, const SynthChunkContext&, int which) { v.bodies[(size_t) which].disable(); }

void renderPluckVoice (SynthVoice& v, const SynthChunkContext&)
{
    v.active = false;
    v.note = -1;
}
} // namespace hxv
