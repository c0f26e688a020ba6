/*
 * Shows one sample as a waveform with numbered slices, and gets that sample from a live take, an
 * audio file or a caller that brings its own slices. Takes and files go through sliceAndShow,
 * which finds the slices, and every route ends in setSample, which replaces sample, slices, tempo
 * and title together and rebuilds the peaks. Painting and clicking both map between frames and
 * pixels through waveArea, which resized sets. Button clicks, slice clicks and status texts leave
 * through handlers that may be unset.
 */
#include "ui/pads/MpcSampleChopComponent.h"

#include "engine/pads/PadClockTime.h"
#include "ui/Palette.h"
#include "ui/window/PaintedText.h"
#include "util/ThreadChecks.h"

#include <cmath>

namespace
{
// The studio browser plays its pages in this helper process.
const juce::String browserProcessName { "orvane-webview" };
} // namespace

MpcSampleChopComponent::MpcSampleChopComponent (juce::AudioFormatManager& formats)
    : formatManager (formats)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Each header button hands its click to the handler set by whoever shows the editor, if any.
    const auto addHeaderButton = [this] (juce::TextButton& button, const juce::String& tooltip, std::function<void()>& handler)
    {
        button.getProperties().set ("fontSize", 11.0f);
        button.setTooltip (tooltip);
        // Captures the handler member by reference, not its value, so a handler set or replaced
        // after construction is the one a click calls.
        button.onClick = [&handler]
        {
            if (handler != nullptr)
                handler();
        };
        addAndMakeVisible (button);
    };
    addHeaderButton (closeButton, {}, onClose);
    addHeaderButton (syncButton, "Take the Studio Browser's current page and In/Out marks", onSyncFromBrowser);
    addHeaderButton (popOutButton, "Open the chop editor in its own window", onPopOutToggled);
    captureBar.onTakeReady = [this] (const MpcSampleCaptureSession::Take& take) { takeRecorded (take); };
    addAndMakeVisible (captureBar);
}

// Readies the capture bar for a page's marked range without starting a grab. A given length is
// held to 2..120 s. Without one, the rest of the media after the start is used, at most 30 s:
// start 50 in a 60 s clip gives 10 s, in a 300 s clip 30 s. With neither, or when 0.05 s or less
// remains, it is 30 s. Values that are not finite count as not given.
void MpcSampleChopComponent::prepareUrlGrabFromBrowser (const juce::String& address, double startSeconds,
                                                   double lengthSeconds, double mediaLengthSeconds)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    grabAddress = address.trim();
    grabStartSeconds = std::isfinite (startSeconds) && startSeconds > 0.0 ? startSeconds : 0.0;

    if (std::isfinite (lengthSeconds) && lengthSeconds > 0.0)
        grabLengthSeconds = juce::jlimit (2.0, 120.0, lengthSeconds);
    else if (std::isfinite (mediaLengthSeconds) && mediaLengthSeconds - grabStartSeconds > 0.05)
        grabLengthSeconds = juce::jlimit (2.0, 120.0, juce::jmin (mediaLengthSeconds - grabStartSeconds, 30.0));
    else
        grabLengthSeconds = 30.0;

    captureBar.setGrabLengthSeconds (grabLengthSeconds);
    captureBar.scan();

    // Runs after the scan, so it searches the list the scan leaves. The first match wins; with no
    // match this loop leaves the source choice alone.
    for (const auto& target : captureBar.getTargets())
        if (target.executableName.containsIgnoreCase (browserProcessName))
        {
            captureBar.selectSource (target.processId);
            break;
        }

    // A loaded sample keeps its own title, since the waveform on show is still that sample and not
    // the coming grab.
    if (title.isEmpty() || sample == nullptr)
        title = "Live Sampler: " + hxv::formatClockTime (grabStartSeconds) + " - "
                + hxv::formatClockTime (grabStartSeconds + grabLengthSeconds) + " " + grabAddress;

    repaint();
}

// Uses the project's tempo at its start, and falls back to the tempo of the last setSample when
// there is no project or its value is not finite or is below 20.
double MpcSampleChopComponent::slicingTempo() const
{
    const double projectTempo = project != nullptr ? project->getGeneration().getBpm (0.0) : 0.0;
    return std::isfinite (projectTempo) && projectTempo >= 20.0 ? projectTempo : tempo;
}

// Dereferences the audio, so callers rule out null and empty samples first. The tempo used for
// slicing is stored with the sample and so becomes the fallback for the next slicingTempo call.
void MpcSampleChopComponent::sliceAndShow (hxv::PadSampleData audio, double sampleRate, const juce::String& newTitle)
{
    hxv::ChopDetectionOptions options;
    options.tempo = slicingTempo();
    options.sliceCount = 16;
    options.zeroCrossingSnap = true;
    auto found = hxv::detectChopSlices (*audio, sampleRate, audio->getNumSamples(), options);
    // Counted before the slices are moved into setSample, because the title still needs the
    // number.
    const auto count = (int) found.size();
    setSample (std::move (audio), sampleRate, std::move (found), options.tempo,
               newTitle + " (" + juce::String (count) + " slices)");
}

void MpcSampleChopComponent::takeRecorded (const MpcSampleCaptureSession::Take& take)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // A grab that recorded nothing leaves the current sample and title as they are.
    if (take.audio == nullptr || take.audio->getNumSamples() < 1)
        return;

    const auto name = take.sourceName.isNotEmpty() ? take.sourceName : juce::String ("Live Take");
    sliceAndShow (take.audio, take.sampleRate, "Live Take: " + name);

    // By now title is the text sliceAndShow built, slice count included.
    if (onStatus != nullptr)
        onStatus (title);
}

bool MpcSampleChopComponent::loadFile (const juce::File& file)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto audio = file.existsAsFile() ? hxv::loadPadSampleFile (file, formatManager, 120.0) : hxv::PadSampleData();

    // A missing file arrives here as null, the same as one that would not decode; both report the
    // failure and keep the current sample.
    if (audio == nullptr || audio->getNumSamples() < 1)
    {
        if (onStatus != nullptr)
            onStatus ("Could not decode audio file: " + file.getFileName());

        return false;
    }

    sliceAndShow (std::move (audio), hxv::MpcPadSampler::sampleDataRate, file.getFileNameWithoutExtension());

    if (onStatus != nullptr)
        onStatus ("Loaded " + file.getFileName());

    return true;
}

// Changes only the button's text and tooltip; the move itself belongs to the onPopOutToggled
// handler.
void MpcSampleChopComponent::setPoppedOut (bool poppedOut)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    popOutButton.setButtonText (poppedOut ? "Dock" : "Pop Out");
    popOutButton.setTooltip (poppedOut ? "Put the chop editor back into the pad deck"
                                       : "Open the chop editor in its own window");
}

// Accepts a null or empty sample, which clears the waveform. The clicked slice is reset because
// its index refers to the old slice list.
void MpcSampleChopComponent::setSample (hxv::PadSampleData newSample, double sampleRate,
                                   std::vector<hxv::ChopSliceRange> newSlices, double newTempo,
                                   const juce::String& newTitle)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    sample = std::move (newSample);
    rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    slices = std::move (newSlices);
    tempo = newTempo;
    title = newTitle;
    clickedSlice = -1;
    peaks.clear();

    if (sample != nullptr && sample->getNumSamples() > 0)
    {
        const int frames = sample->getNumSamples();
        // The peaks are worked out once here, so repaints need not read the audio. Samples under
        // 400 frames get one column per frame.
        const int columns = juce::jmin (400, frames);

        for (int c = 0; c < columns; ++c)
        {
            // The product needs 64 bits: 400 columns times 5760000 frames (120 s at 48000 Hz) is
            // 2304000000, beyond a 32-bit int. With 1000 frames, column 1 covers frames 2 up to
            // but not including 5.
            const int a = (int) ((juce::int64) c * frames / columns);
            const int b = juce::jmax (a + 1, (int) ((juce::int64) (c + 1) * frames / columns));
            float peak = 0.0f;

            for (int ch = 0; ch < sample->getNumChannels(); ++ch)
                peak = juce::jmax (peak, sample->getMagnitude (ch, a, b - a));

            peaks.push_back (juce::jmin (1.0f, peak));
        }
    }

    repaint();
}

int MpcSampleChopComponent::sliceAtX (int x) const
{
    if (sample == nullptr || waveArea.getWidth() <= 0)
        return -1;

    // Scales the pixel offset to a frame: 100 pixels into a 400 pixel wave of 100000 frames is
    // frame 25000.
    const double frame = (double) (x - waveArea.getX()) / waveArea.getWidth() * sample->getNumSamples();

    // A slice's end is exclusive, so a shared boundary belongs to the later slice. Where slices
    // overlap the lower index wins, and a frame in no slice gives -1.
    for (size_t i = 0; i < slices.size(); ++i)
        if (frame >= (double) slices[i].first && frame < (double) slices[i].second)
            return (int) i;

    return -1;
}

void MpcSampleChopComponent::mouseDown (const juce::MouseEvent& e)
{
    if (!waveArea.contains (e.getPosition()))
        return;

    // A click between slices stores -1, which removes the highlight and calls no handler.
    clickedSlice = sliceAtX (e.x);
    repaint();

    if (clickedSlice >= 0 && onSliceClicked != nullptr)
        onSliceClicked (clickedSlice);
}

void MpcSampleChopComponent::visibilityChanged()
{
    // The live sources are listed when the editor is first seen, not while the window starts.
    if (isVisible())
        captureBar.scanOnce();
}

void MpcSampleChopComponent::resized()
{
    auto area = getLocalBounds().reduced (4);
    // A narrow editor (docked in the deck) gives the title a line of its own above the buttons.
    const bool titleLine = area.getWidth() < 480;
    titleArea = area.removeFromTop (titleLine ? 18 : 22).withTrimmedLeft (4);
    // On a wide editor the header is a copy of the title's row, taken before the title is trimmed,
    // so the buttons can be cut from its right end.
    auto header = titleLine ? area.removeFromTop (22) : titleArea;

    // The three buttons take 56 + 96 + 64 = 216 pixels; trimming 224 leaves a gap of 8 before
    // them.
    if (!titleLine)
        titleArea = titleArea.withTrimmedRight (224);

    closeButton.setBounds (header.removeFromRight (56).reduced (1));
    syncButton.setBounds (header.removeFromRight (96).reduced (1));
    popOutButton.setBounds (header.removeFromRight (64).reduced (1));
    area.removeFromTop (2);
    captureBar.setBounds (area.removeFromBottom (28));
    area.removeFromBottom (2);
    // The wave gets what the header and capture bar leave, so it may be empty in a small editor;
    // sliceAtX checks the width before dividing by it.
    waveArea = area;
}

void MpcSampleChopComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1e1e1e));
    g.setColour (juce::Colour (Palette::frameOutline));
    g.drawRect (getLocalBounds());
    g.setColour (juce::Colour (Palette::primaryText));
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    UI::PaintedText::draw (g, title, titleArea,
                           juce::Justification::centredLeft, true);

    const auto inner = waveArea.toFloat();

    if (!peaks.empty())
    {
        g.setColour (juce::Colour (0xff00d4aa));
        const float w = inner.getWidth() / (float) peaks.size();

        for (size_t i = 0; i < peaks.size(); ++i)
        {
            const float h = juce::jmax (1.0f, peaks[i] * inner.getHeight() * 0.48f);
            g.fillRect (inner.getX() + (float) i * w, inner.getCentreY() - h, juce::jmax (1.0f, w), 2.0f * h);
        }
    }

    // The slice positions below are divided by the frame count, so an empty sample must stop here.
    if (sample == nullptr || sample->getNumSamples() < 1)
        return;

    const double frames = (double) sample->getNumSamples();

    for (size_t i = 0; i < slices.size(); ++i)
    {
        const float x = inner.getX() + inner.getWidth() * (float) (slices[i].first / frames);

        // The translucent fill goes down before the marker and number, which stay at full strength
        // on top of it.
        if ((int) i == clickedSlice)
        {
            const float x2 = inner.getX() + inner.getWidth() * (float) (slices[i].second / frames);
            g.setColour (juce::Colour (0x40ffc107));
            g.fillRect (x, inner.getY(), x2 - x, inner.getHeight());
        }

        g.setColour (juce::Colour (0xffffc107));
        g.drawVerticalLine (juce::roundToInt (x), inner.getY(), inner.getBottom());
        g.setFont (10.0f);
        // Numbers on screen start at 1, while onSliceClicked passes indices from 0.
        UI::PaintedText::draw (g, juce::String ((int) i + 1), juce::Rectangle<float> (x + 2.0f, inner.getY(), 20.0f, 12.0f),
                               juce::Justification::topLeft, false);
    }
}
