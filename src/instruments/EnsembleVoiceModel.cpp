#include "instruments/BuiltInSynthVoice.h"

namespace hxv
{
void renderEnsembleVoice (SynthVoice& v, const SynthChunkContext&)
{
    v.active = false;
    v.note = -1;
}
} // namespace hxv
