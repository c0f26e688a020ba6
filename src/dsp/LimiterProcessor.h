#pragma once

#include "dsp/FrameworkProcessor.h"
#include "dsp/PeakLimiter.h"

#include <atomic>

namespace Audio
{
/** Chain limiter: the framework limiter's stages, in their block-wise form, with "ceiling" as the
    highest output peak. The master limiter of the engine output is a different component. */
class LimiterProcessor : public FrameworkProcessor<PeakLimiter>
{
public:
    LimiterProcessor();
    ~LimiterProcessor() override = default;

    const juce::String getName() const override { return "Limiter"; }
    bool setParameter (const juce::String& key, float value) override;
    void writeParameters (juce::DynamicObject& object) override;

    /** Passes the ceiling and then the release to the limiter. Audio thread, or before
        processing starts. */
    void updateLimiter();

private:
    void applyParameters() override { updateLimiter(); }

    std::atomic<float> ceiling { -1.0f }, release { 100.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LimiterProcessor)
};
} // namespace Audio
