#include "instruments/BuiltInSynthVoice.h"

namespace hxv
{
int foldDrumNote (int note) noexcept
{
    return (note < 35 || note > 82) ? std::abs (note) % 12 + 36 : note;
}

int drumVoiceForNote (int note) noexcept
{
    switch (note)
    {
        case 35: case 36: return 0;
        case 38: case 40: return 1;
        case 39: return 2;
        case 42: case 44: case 46: return 3;
        case 41: case 43: case 45: case 47: case 48: case 50: return 4;
        default: return 5;
    }
}

void triggerDrumPiece (SynthVoice&, const SynthChunkContext&, int, float, const DrumVoiceSettings*) {}

void renderDrumVoice (SynthVoice& v, const SynthChunkContext&)
{
    v.active = false;
    v.note = -1;
}
} // namespace hxv
