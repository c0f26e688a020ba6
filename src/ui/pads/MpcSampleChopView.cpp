/*
 * Draws a sample as a strip of peak bars with numbered slice marks and reports clicks on slices
 * through onSliceClicked. setSample boils the audio down to at most 400 peaks, so paint works from
 * those instead of scanning the samples each time. resized sets waveArea, and both paint and
 * sliceAtX map the sample's whole length onto its width, so a slice is hit where it is drawn.
 */
#include "ui/pads/MpcSampleChopView.h"

#include "ui/Palette.h"

MpcSampleChopView::MpcSampleChopView()
{
    closeButton.getProperties().set ("fontSize", 11.0f);
    closeButton.onClick = [this]
    {
        if (onClose != nullptr)
            onClose();
    };
    addAndMakeVisible (closeButton);
}

void MpcSampleChopView::setSample (hxv::PadSampleData newSample, double sampleRate,
                                   std::vector<hxv::ChopSliceRange> newSlices, double newTempo,
                                   const juce::String& newTitle)
{
    sample = std::move (newSample);
    rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    slices = std::move (newSlices);
    tempo = newTempo;
    title = newTitle;
    // The old index refers to the previous slice list and would highlight an unrelated slice of
    // the new one.
    clickedSlice = -1;
    peaks.clear();

    if (sample != nullptr && sample->getNumSamples() > 0)
    {
        const int frames = sample->getNumSamples();
        const int columns = juce::jmin (400, frames);

        for (int c = 0; c < columns; ++c)
        {
            // Multiplied in 64 bits because c * frames can pass the int range: column 399 of
            // 10,000,000 frames is 3,990,000,000. Neighbouring columns meet without gaps: with
            // 1000 frames in 400 columns, column 1 covers frames 2 to 4 and column 2 starts at 5.
            const int a = (int) ((juce::int64) c * frames / columns);
            const int b = juce::jmax (a + 1, (int) ((juce::int64) (c + 1) * frames / columns));
            float peak = 0.0f;

            for (int ch = 0; ch < sample->getNumChannels(); ++ch)
                peak = juce::jmax (peak, sample->getMagnitude (ch, a, b - a));

            // Float audio may go above full scale; the limit keeps the bars inside the wave area.
            peaks.push_back (juce::jmin (1.0f, peak));
        }
    }

    repaint();
}

int MpcSampleChopView::sliceAtX (int x) const
{
    if (sample == nullptr || waveArea.getWidth() <= 0)
        return -1;

    // Slice ends are exclusive, so a frame on a shared border belongs to the later slice. With
    // 16000 frames over 400 pixels, a click 100 pixels in is frame 4000, which falls in 4000..8000
    // and not in 0..4000.
    const double frame = (double) (x - waveArea.getX()) / waveArea.getWidth() * sample->getNumSamples();

    for (size_t i = 0; i < slices.size(); ++i)
        if (frame >= (double) slices[i].first && frame < (double) slices[i].second)
            return (int) i;

    return -1;
}

void MpcSampleChopView::mouseDown (const juce::MouseEvent& e)
{
    if (!waveArea.contains (e.getPosition()))
        return;

    // A click between slices gives -1, which clears the highlight and calls nobody.
    clickedSlice = sliceAtX (e.x);
    repaint();

    if (clickedSlice >= 0 && onSliceClicked != nullptr)
        onSliceClicked (clickedSlice);
}

void MpcSampleChopView::resized()
{
    auto area = getLocalBounds().reduced (4);
    auto header = area.removeFromTop (22);
    closeButton.setBounds (header.removeFromRight (56).reduced (1));
    area.removeFromTop (2);
    waveArea = area;
}

void MpcSampleChopView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1e1e1e));
    g.setColour (juce::Colour (Palette::frameOutline));
    g.drawRect (getLocalBounds());
    g.setColour (juce::Colour (Palette::primaryText));
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    g.drawText (title, getLocalBounds().reduced (8, 4).removeFromTop (20).withTrimmedRight (60),
                juce::Justification::centredLeft, true);

    const auto inner = waveArea.toFloat();

    if (!peaks.empty())
    {
        g.setColour (juce::Colour (0xff00d4aa));
        const float w = inner.getWidth() / (float) peaks.size();

        for (size_t i = 0; i < peaks.size(); ++i)
        {
            // This is half the bar's height, as the bar extends equally above and below the centre
            // line: a peak of 0.5 in a 100 pixel area gives 24, a bar 48 tall. Silence still shows
            // as a line two pixels thick.
            const float h = juce::jmax (1.0f, peaks[i] * inner.getHeight() * 0.48f);
            g.fillRect (inner.getX() + (float) i * w, inner.getCentreY() - h, juce::jmax (1.0f, w), 2.0f * h);
        }
    }

    // The slice marks below divide by the frame count.
    if (sample == nullptr || sample->getNumSamples() < 1)
        return;

    const double frames = (double) sample->getNumSamples();

    for (size_t i = 0; i < slices.size(); ++i)
    {
        const float x = inner.getX() + inner.getWidth() * (float) (slices[i].first / frames);

        if ((int) i == clickedSlice)
        {
            const float x2 = inner.getX() + inner.getWidth() * (float) (slices[i].second / frames);
            g.setColour (juce::Colour (0x40ffc107));
            g.fillRect (x, inner.getY(), x2 - x, inner.getHeight());
        }

        g.setColour (juce::Colour (0xffffc107));
        g.drawVerticalLine (juce::roundToInt (x), inner.getY(), inner.getBottom());
        g.setFont (10.0f);
        g.drawText (juce::String ((int) i + 1), juce::Rectangle<float> (x + 2.0f, inner.getY(), 20.0f, 12.0f),
                    juce::Justification::topLeft, false);
    }
}
