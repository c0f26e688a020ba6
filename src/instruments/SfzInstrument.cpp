#include "instruments/SfzInstrument.h"

namespace hxv
{
bool SfzInstrument::parse (const juce::String& path)
{
    loaded = false;
    errorText = "SFZ instruments cannot be played yet: " + path;
    return false;
}

bool SfzInstrument::loadSamples()
{
    if (errorText.isEmpty())
        errorText = "SFZ instruments cannot be played yet";

    return false;
}

void SfzInstrument::noteOn (int, float) {}
void SfzInstrument::noteOff (int) {}
void SfzInstrument::allNotesOff() {}
void SfzInstrument::renderBlock (juce::AudioBuffer<float>&, int, int) {}
} // namespace hxv
