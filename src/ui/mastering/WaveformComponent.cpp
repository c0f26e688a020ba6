/*
 * Reduces each pushed block to one peak in a ring of 512 atomics and draws the ring as bars
 * mirrored about the centre line, the oldest at the left. The timer repaints only while the
 * component is visible; pushing goes on regardless.
 */
#include "ui/mastering/WaveformComponent.h"

#include "ui/Palette.h"

WaveformComponent::WaveformComponent()
{
    for (auto& p : peaks)
        p.store (0.0f, std::memory_order_relaxed);
}

void WaveformComponent::pushSamples (const float* left, const float* right, int numSamples) noexcept
{
    float peak = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        peak = juce::jmax (peak, std::abs (left != nullptr ? left[i] : 0.0f));
        peak = juce::jmax (peak, std::abs (right != nullptr ? right[i] : 0.0f));
    }

    const auto index = writeIndex.load (std::memory_order_relaxed);
    peaks[(size_t) index].store (peak, std::memory_order_relaxed);
    // The release store pairs with the acquire load in paint: a view that sees the new index also
    // sees the peak stored just before it.
    writeIndex.store ((index + 1) % ringSize, std::memory_order_release);
}

void WaveformComponent::visibilityChanged()
{
    if (isVisible())
        startTimerHz (30);
    else
        stopTimer();
}

void WaveformComponent::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setGradientFill (juce::ColourGradient (theme.background, 0.0f, 0.0f, theme.background.darker (0.3f), 0.0f,
                                             bounds.getHeight(), false));
    g.fillAll();
    g.setColour (theme.gridColour.withAlpha ((juce::uint8) 0x80));
    g.drawRect (bounds, 1.0f);

    const auto mid = getHeight() * 0.5f;
    const auto newest = writeIndex.load (std::memory_order_acquire);
    const auto step = (float) getWidth() / ringSize;
    g.setColour (theme.waveformColour);

    for (int i = 0; i < ringSize; ++i)
    {
        // The write index names the next slot to overwrite, so it holds the oldest peak. With
        // index 5, i = 0 reads slot 5 and i = 511 reads slot 4, the latest.
        const auto peak =
            juce::jmin (1.0f, peaks[(size_t) ((newest + i) % ringSize)].load (std::memory_order_relaxed));
        const auto h = juce::jmax (1.0f, peak * mid);
        g.fillRect (i * step, mid - h, juce::jmax (1.0f, step), 2.0f * h);
    }
}
