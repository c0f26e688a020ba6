#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace hxv
{
/** A voice whose note ends with its envelope: a stop with tail-off enters the release stage (a zero
    release ends the note at once), a stop without it ends the note now. Ignores the pitch wheel
    and controllers. Audio thread, under the synthesiser's lock. */
class AdsrVoice : public juce::SynthesiserVoice
{
public:
    void stopNote (float, bool allowTailOff) override
    {
        if (allowTailOff)
        {
            if (envelope.isActive())
                envelope.noteOff();

            if (! envelope.isActive())
                clearCurrentNote();

            return;
        }

        envelope.reset();
        clearCurrentNote();
    }

    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}

protected:
    juce::ADSR envelope;
};
} // namespace hxv
