/*
 * Shows a modal window for choosing audio devices, trying out capture and watching the input
 * level. The dialog holds the engine by reference, so the engine must outlive it. Choices go to
 * the engine first, and then refreshInputDeviceList and updateStatusText read back what it really
 * did, so the display follows the engine and not the click. Device manager changes, engine notices
 * and a change spotted by updateMeter end in the same two methods. showAudioSettingsDialog builds
 * the window, places it before it appears and ties its life to the component it was opened from.
 */
#include "app/AudioSettingsDialog.h"

#include "ui/window/DarkTitleBar.h"
#include "ui/window/ManagedPlacement.h"
#include "ui/window/OwnerWindow.h"
#include "ui/window/ToolWindowPlacement.h"
#include "util/ThreadChecks.h"

#include <cmath>
#include <sstream>

namespace
{
// Colours are written as alpha, red, green, blue, two hex digits each, so a leading FF is opaque.
constexpr juce::uint32 textColour = 0xFFE6E6EC;
constexpr juce::uint32 teal = 0xFF00D4AA;
constexpr juce::uint32 amber = 0xFFFFC107;
constexpr juce::uint32 red = 0xFFF44336;
constexpr juce::uint32 dimText = 0xFFA6A6B2;
constexpr juce::uint32 offText = 0xFF686874;
constexpr juce::uint32 background = 0xFF1E1E1E;
constexpr juce::uint32 separator = 0xFF34343A;
constexpr juce::uint32 panelFill = 0xFF252526;
constexpr juce::uint32 outline = 0xFF3F3F46;
constexpr int dialogWidth = 640;
constexpr int dialogHeight = 720;
// About 30 ticks a second.
constexpr int meterIntervalMs = 33;

const juce::String sameAsOutputText ("Same as Output (Low-Latency Duplex)");
const juce::String portacaptureTip (" Tip: On Portacapture X8, set USB Fs to 48 or 96 kHz (192 kHz is SD-only) to match "
                                    "the desktop's sound settings (PulseAudio/PipeWire or ALSA).");
// The same advice for an interface that is not recognised: no product is named.
const juce::String sampleRateTip (" Tip: Set the interface's sample rate to match the desktop's sound settings "
                                  "(PulseAudio/PipeWire or ALSA).");

/** Sample rates in the plain number form: 48000, 44100, 88200.5. */
juce::String numberText (double value)
{
    // The stream's default format gives up to six significant digits and no trailing zeros, which
    // covers the usual rates. From a million upwards it would switch to exponent form.
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

juce::String millisecondsText (int samples, double rate)
{
    // 512 samples at 48000 Hz give "10.7". A rate of zero yields "0.0" instead of a division by
    // zero.
    return juce::String (rate > 0.0 ? samples * 1000.0 / rate : 0.0, 1);
}

void styleLabel (juce::Label& label, const juce::String& text, juce::Font font, juce::uint32 colour,
                 juce::Justification justification)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (font);
    label.setColour (juce::Label::textColourId, juce::Colour (colour));
    label.setJustificationType (justification);
}

void styleButton (juce::TextButton& button, juce::uint32 face, juce::uint32 text)
{
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (face));
    // Both text colours are set so that the label looks the same whichever toggle state the button
    // is in.
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (text));
    button.setColour (juce::TextButton::textColourOnId, juce::Colour (text));
}

} // namespace

//==============================================================================
AudioSettingsDialog::AudioSettingsDialog (hxv::AudioEngine& engineToUse)
    : engine (engineToUse)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Without a device manager there is no selector, and the rest of the dialog still works;
    // resized, the destructor and updateStatusText allow for that.
    if (auto* manager = engine.getDevice().getDeviceManager ())
    {
        // Allows 0 to 16 inputs and 1 to 2 outputs, so an output can be used with no input at all.
        // MIDI inputs are shown and the MIDI output is not; channels are listed singly, and the
        // advanced options are not hidden behind a button.
        deviceSelector = std::make_unique<juce::AudioDeviceSelectorComponent> (*manager, 0, 16, 1, 2, true, false,
                                                                                false, false);
        addAndMakeVisible (*deviceSelector);
    }

    styleLabel (titleLabel, "Audio I/O Settings", juce::Font (18.0f, juce::Font::bold), textColour,
                juce::Justification::centredLeft);
    styleLabel (groupTitleLabel, "Independent Input Capture (ALSA / PulseAudio Cross-Device / Cross-Sample-Rate)",
                juce::Font (12.5f, juce::Font::bold), teal, juce::Justification::centredLeft);
    styleLabel (inputDeviceLabel, "Input Device:", juce::Font (12.5f), textColour, juce::Justification::centredLeft);
    styleLabel (inputLevelLabel, "Input Level:", juce::Font (12.5f), textColour, juce::Justification::centredLeft);
    styleLabel (levelLabel, "No signal", juce::Font (11.5f, juce::Font::bold), dimText, juce::Justification::centredRight);
    // This label and the hint start empty; updateStatusText fills both before the constructor
    // ends.
    styleLabel (statusLabel, {}, juce::Font (12.0f), textColour, juce::Justification::topLeft);
    styleLabel (hintLabel, {}, juce::Font (11.5f), dimText, juce::Justification::topLeft);

    inputDeviceList.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xFF16171B));
    inputDeviceList.setColour (juce::ComboBox::textColourId, juce::Colour (textColour));
    inputDeviceList.setColour (juce::ComboBox::outlineColourId, juce::Colour (outline));
    inputDeviceList.setTooltip ("Choose Same as Output for lowest latency, or any ALSA/PulseAudio input device (a USB "
                                "mic or interface) at its own native sample rate while keeping headphones on your main "
                                "output interface.");
    inputDeviceList.onChange = [this] { inputDeviceChosen(); };

    styleButton (refreshButton, 0xFF2D2D30, textColour);
    styleButton (testRetryButton, 0xFF2D2D30, textColour);
    styleButton (closeButton, 0xFF007ACC, 0xFFFFFFFF);
    refreshButton.setTooltip ("Rescan active audio capture devices");
    testRetryButton.setTooltip ("Open or retry audio input capture immediately to test microphone signal");
    refreshButton.onClick = [this] { refreshClicked(); };
    testRetryButton.onClick = [this] { testRetryClicked(); };
    closeButton.onClick = [this] { closeClicked(); };

    for (auto* child : std::initializer_list<juce::Component*> { &titleLabel, &groupTitleLabel, &inputDeviceLabel,
                                                                &inputDeviceList, &refreshButton, &inputLevelLabel,
                                                                &levelLabel, &testRetryButton, &statusLabel, &hintLabel,
                                                                &closeButton })
        addAndMakeVisible (child);

    if (auto* manager = engine.getDevice().getDeviceManager ())
        manager->addChangeListener (this);
    engine.getNotices().addListener (this);

    // The list and the text are filled before the timer starts, so the first tick finds
    // lastHasInput and lastNotice already set.
    refreshInputDeviceList();
    updateStatusText();
    startTimer (meterIntervalMs);
    // Comes last because it triggers resized, which needs all the children in place.
    setSize (dialogWidth, dialogHeight);
}

AudioSettingsDialog::~AudioSettingsDialog()
{
    // First the timer and both registrations end, so nothing calls into a half-destroyed dialog.
    // The selector goes while the device manager it refers to is still there.
    stopTimer();
    engine.getNotices().removeListener (this);
    if (auto* manager = engine.getDevice().getDeviceManager ())
        manager->removeChangeListener (this);
    deviceSelector.reset();
}

//==============================================================================
void AudioSettingsDialog::resized()
{
    // Fixed strips are cut from the top and bottom, and the device selector gets what remains. At
    // 640 by 720 that is 608 by 360: 688 high inside the margins, less 42 for the title, 44 for
    // the footer, 128 for the status box and 114 for the input group.
    auto area = getLocalBounds().reduced (16);
    titleLabel.setBounds (area.removeFromTop (28));
    area.removeFromTop (14);

    auto footer = area.removeFromBottom (34);
    closeButton.setBounds (footer.removeFromRight (108).removeFromTop (32));

    area.removeFromBottom (10);
    // statusArea, groupArea and meterArea are kept as members because paint draws them itself;
    // they are not child components.
    statusArea = area.removeFromBottom (118);
    {
        auto inner = statusArea.reduced (10, 8);
        statusLabel.setBounds (inner.removeFromTop (62));
        inner.removeFromTop (4);
        hintLabel.setBounds (inner);
    }

    area.removeFromBottom (10);
    groupArea = area.removeFromBottom (104);
    {
        // The rows need 86 pixels and the inner height is 88, so another row calls for a taller
        // group, which takes its height from the selector.
        auto inner = groupArea.reduced (10, 8);
        groupTitleLabel.setBounds (inner.removeFromTop (20));
        inner.removeFromTop (6);

        auto row = inner.removeFromTop (26);
        inputDeviceLabel.setBounds (row.removeFromLeft (88));
        row.removeFromLeft (6);
        refreshButton.setBounds (row.removeFromRight (76));
        row.removeFromRight (6);
        inputDeviceList.setBounds (row);

        inner.removeFromTop (8);
        row = inner.removeFromTop (26);
        inputLevelLabel.setBounds (row.removeFromLeft (88));
        row.removeFromLeft (6);
        testRetryButton.setBounds (row.removeFromRight (92));
        row.removeFromRight (8);
        levelLabel.setBounds (row.removeFromRight (104));
        row.removeFromRight (8);
        // The meter takes the width the other items leave, 282 pixels at the default size.
        meterArea = row.reduced (0, 4);
    }

    area.removeFromBottom (10);
    if (deviceSelector != nullptr)
        deviceSelector->setBounds (area);
}

void AudioSettingsDialog::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (background));

    // At 32 pixels or less the margins would leave the line no width.
    if (getWidth() > 32)
    {
        g.setColour (juce::Colour (separator));
        // At y 50 the line falls in the gap between the title, which ends at 44, and the selector,
        // which starts at 58.
        g.fillRect (16, 50, getWidth() - 32, 1);
    }

    if (!groupArea.isEmpty())
    {
        g.setColour (juce::Colour (panelFill));
        g.fillRoundedRectangle (groupArea.toFloat(), 6.0f);
        g.setColour (juce::Colour (teal).withAlpha ((juce::uint8) 0x59));
        g.drawRoundedRectangle (groupArea.toFloat(), 6.0f, 1.0f);
    }

    if (!meterArea.isEmpty())
        drawInputMeter (g, meterArea);

    if (!statusArea.isEmpty())
    {
        g.setColour (juce::Colour (panelFill));
        g.fillRoundedRectangle (statusArea.toFloat(), 6.0f);
        g.setColour (juce::Colour (separator));
        g.drawRoundedRectangle (statusArea.toFloat(), 6.0f, 1.0f);
    }
}

void AudioSettingsDialog::drawInputMeter (juce::Graphics& g, juce::Rectangle<int> area) const
{
    const auto x = (float) area.getX(), y = (float) area.getY();
    const auto w = (float) area.getWidth(), h = (float) area.getHeight();

    g.setColour (juce::Colour (background));
    g.fillRoundedRectangle (area.toFloat(), 4.0f);

    g.setColour (juce::Colour (separator).withAlpha ((juce::uint8) 0x8C));
    // Marks sit on the same scale of -60 to 0 dB that levelToMeterPosition uses. -12 dB is 48/60,
    // or 0.8 of the width, and -6 dB is 0.9.
    for (const float dB : { -36.0f, -18.0f, -12.0f, -6.0f })
        g.fillRect (juce::Rectangle<float> (x + (float) juce::roundToInt ((dB + 60.0f) / 60.0f * w), y + 2.0f, 1.0f, h - 4.0f));

    if (meterBar > 0.002f)
    {
        // The gradient spans the whole meter and not just the bar, so a colour always stands for
        // the same level and a short bar stays green. The stops at 0.75 and 0.86 correspond to -15
        // and about -8.4 dB.
        juce::ColourGradient gradient (juce::Colour (0xFF4CAF50), x + 2.0f, 0.0f, juce::Colour (red), x + w - 2.0f, 0.0f, false);
        gradient.addColour (0.75, juce::Colour (teal));
        gradient.addColour (0.86, juce::Colour (amber));
        g.setGradientFill (gradient);
        g.fillRoundedRectangle (x + 2.0f, y + 2.0f, (w - 4.0f) * meterBar, h - 4.0f, 2.5f);
    }

    if (peakMarker > 0.005f)
    {
        // White up to 0.8, which is -12 dB, then amber, and red above 0.94, about -3.6 dB.
        g.setColour (juce::Colour (peakMarker > 0.94f ? red : (peakMarker > 0.8f ? amber : 0xFFFFFFFF)));
        // Shifted left by 1.5 to centre the three-pixel marker on the peak.
        g.fillRect (juce::Rectangle<float> (x + 2.0f + (w - 4.0f) * peakMarker - 1.5f, y + 2.0f, 3.0f, h - 4.0f));
    }

    g.setColour (juce::Colour (outline));
    g.drawRoundedRectangle (area.toFloat(), 4.0f, 1.0f);
}

//==============================================================================
juce::String AudioSettingsDialog::formatSampleRateKHz (double rate)
{
    // A rate that is not known yet arrives as zero or less.
    if (rate <= 0.0)
        return "? kHz";

    const double k = rate / 1000.0;
    const double nearest = std::round (k);
    // Rates within 50 Hz of a whole kHz are shown without a decimal, so 47999 reads "48 kHz".
    // 44100 is 0.1 kHz away from 44 and reads "44.1 kHz".
    return (std::abs (k - nearest) <= 0.05 ? juce::String ((juce::int64) nearest) : juce::String (k, 1)) + " kHz";
}

float AudioSettingsDialog::levelToMeterPosition (float level)
{
    // Keeps zero away from the logarithm. The threshold is -100 dB, far below the meter's lower
    // end.
    if (level <= 0.00001f)
        return 0.0f;

    // Maps -60 to 0 dB onto 0 to 1. A level of 0.5 is about -6 dB and lands near 0.9; anything
    // over full scale stays at 1.
    const float dB = juce::jmax (-60.0f, 20.0f * std::log10 (level));
    return juce::jlimit (0.0f, 1.0f, (dB + 60.0f) / 60.0f);
}

float AudioSettingsDialog::followMeter (float current, float position, float fallFactor)
{
    // Rises at once and falls by a factor per call, so short peaks stay readable. From 0.5 with a
    // target of 0.2 and a factor of 0.9 the next value is 0.45. Below 0.004 it goes to zero, which
    // repeated multiplying would approach only very slowly.
    const float next = position > current ? position : current * fallFactor;
    return next < 0.004f ? 0.0f : next;
}

juce::String AudioSettingsDialog::describeDevice (const hxv::CaptureDeviceInfo& device)
{
    auto text = device.name;

    // An ASIO entry without a channel count gets only the tag, because rate and channels would
    // mean nothing. Other entries read like "Mic [ALSA, 48 kHz, 1 ch] (Default)".
    if (device.isAsio && device.numChannels < 1)
        text << " [ASIO]";
    else
        text << " [" << (device.isAsio ? "ASIO, " : "ALSA, ") << formatSampleRateKHz (device.sampleRate) << ", "
             << device.numChannels << " ch]";

    if (device.isDefault)
        text << " (Default)";

    if (device.isBluetooth)
        text << " [BT]";

    return text;
}

void AudioSettingsDialog::refreshInputDeviceList()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Makes inputDeviceChosen ignore changes while the list is rebuilt, so a refresh cannot be
    // taken for a choice by the user.
    suppressListChanges = true;
    // The member and the list items must be replaced together: inputDeviceChosen turns an item id
    // back into an index into devices, and updateStatusText searches the same vector.
    devices = engine.getInputs().listSeparateInputDevices();
    inputDeviceList.clear (juce::dontSendNotification);
    inputDeviceList.addItem (sameAsOutputText, sameAsOutputId);

    const auto remembered = engine.getInputs().getSeparateInputDeviceId();
    auto& separate = engine.getInputs().getSeparateInput();
    const bool running = separate.isRunning();
    const auto activeId = running ? separate.getDeviceId() : juce::String();
    const auto activeName = running ? separate.getDeviceName() : juce::String();

    // Same as Output stays selected unless a device below is remembered or running.
    // testRetryClicked relies on this to notice that its device could not be kept.
    int selected = sameAsOutputId;
    for (size_t n = 0; n < devices.size(); ++n)
    {
        const auto& device = devices[n];
        // Item id minus firstDeviceId gives the index into devices.
        const int id = firstDeviceId + (int) n;
        inputDeviceList.addItem (describeDevice (device), id);

        // Matches by name as well as id, because inputDeviceChosen passes the name on when a
        // device has no id.
        const bool isRemembered = remembered.isNotEmpty()
                                  && (remembered == device.id || remembered.equalsIgnoreCase (device.name));
        const bool isRunning = running
                               && ((activeId.isNotEmpty() && activeId == device.id)
                                   || (activeName.isNotEmpty() && activeName.equalsIgnoreCase (device.name)));
        // The loop has to go on to add the remaining items, so if several match, the last one is
        // selected.
        if (isRemembered || isRunning)
            selected = id;
    }

    inputDeviceList.setSelectedId (selected, juce::dontSendNotification);
    suppressListChanges = false;
}

void AudioSettingsDialog::inputDeviceChosen()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const int id = inputDeviceList.getSelectedId();
    // An id of 0 means the list has no selection.
    if (suppressListChanges || id <= 0)
        return;

    // A new choice ends the message of the last test, so the normal hint can show again.
    retryOutcome.clear();

    if (id == sameAsOutputId)
    {
        // An empty id stands for no separate device.
        engine.getInputs().setIndependentInputDevice ({});
        // Two input channels are requested only if none are open, which leaves an input that
        // already works alone.
        if (engine.getInputs().getInputChannelCount() == 0)
            engine.getInputs().enableAudioInput (2, false);

        refreshInputDeviceList();
    }
    else if (juce::isPositiveAndBelow (id - firstDeviceId, (int) devices.size()))
    {
        const auto& device = devices[(size_t) (id - firstDeviceId)];
        // Cooldowns are cleared first, so that an earlier failed attempt does not stand in the way
        // of a device picked by hand.
        engine.getInputs().clearInputDeviceCooldowns();
        engine.getInputs().setIndependentInputDevice (device.id.isNotEmpty() ? device.id : device.name);
    }
    else
    {
        // An id that no longer fits the vector changes nothing.
        return;
    }

    updateStatusText();
}

void AudioSettingsDialog::refreshClicked()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    retryOutcome.clear();
    refreshInputDeviceList();
    updateStatusText();
}

void AudioSettingsDialog::testRetryClicked()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    engine.getInputs().clearInputDeviceCooldowns();
    // Choice and name are read before the engine is asked, because the refresh below may move the
    // selection to another item, and the message must name the device that was tried.
    const bool sameAsOutput = inputDeviceList.getSelectedId() == sameAsOutputId;
    const auto chosenName = inputDeviceList.getText();

    if (sameAsOutput)
        engine.getInputs().setIndependentInputDevice ({});

    // Returns an error text, empty if there is none. The list is refreshed afterwards, so its
    // selection shows what the engine settled on.
    const auto error = engine.getInputs().enableAudioInput (2, true);
    refreshInputDeviceList();

    // The list alone would switch back to Same as Output without a word.
    auto* manager = engine.getDevice().getDeviceManager ();
    const bool noOutput = manager == nullptr || manager->getCurrentAudioDevice() == nullptr;
    // The user had a separate device selected, yet after the refresh the list stands on Same as
    // Output. That difference is how the failed attempt is recognised.
    const bool fellBack = ! sameAsOutput && inputDeviceList.getSelectedId() == sameAsOutputId;
    const auto reason = error.isNotEmpty() ? " (" + error + ")" : juce::String();

    // Other failures show as the input error the status already carries.
    if (fellBack)
        retryOutcome = "Test / Retry: " + chosenName + " could not be opened" + reason
                       + " - capture went back to Same as Output"
                       + (noOutput ? ", which captures nothing while no output device is selected." : ".");
    else if (noOutput)
        retryOutcome = "Test / Retry: nothing is captured" + reason
                       + " - Same as Output needs an output device: select one above.";
    else
        retryOutcome.clear();

    // Comes last because updateStatusText puts retryOutcome in place of its own hint.
    updateStatusText();
}

void AudioSettingsDialog::closeClicked()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The virtual call reaches the window's own override, which hides it. Hiding ends the modal
    // state, and the modal manager then deletes the window and this dialog with it. Does nothing
    // when the dialog sits in no dialog window.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        static_cast<juce::DocumentWindow*> (window)->closeButtonPressed();
}

//==============================================================================
void AudioSettingsDialog::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Only the device manager matters; a change there includes a device picked in the selector
    // above.
    if (source != engine.getDevice().getDeviceManager ())
        return;

    engine.getInputs().clearInputDeviceCooldowns();
    refreshInputDeviceList();
    updateStatusText();
}

void AudioSettingsDialog::audioDeviceChanged()
{
    // Like changeListenerCallback, but leaves the cooldowns as they are.
    refreshInputDeviceList();
    updateStatusText();
}

std::pair<juce::String, juce::Colour> AudioSettingsDialog::describeLevel (float peak, int loudestChannel,
                                                                         int inputChannels)
{
    // Channels count from 0 here and from 1 in the text; a negative index means that no channel
    // stands out.
    const auto suffix = loudestChannel >= 0 ? " Ch" + juce::String (loudestChannel + 1) : juce::String();

    // The order decides: an input that is off wins over any leftover level, and clipping is tested
    // before the ordinary reading.
    if (inputChannels <= 0)
        return { "Input off", juce::Colour (offText) };

    if (peak > 0.98f)
        return { "CLIP!" + suffix, juce::Colour (red) };

    // The threshold is -80 dB, but the number shown stops at -60. A peak of 0.6 on the second
    // channel reads "-4.4 dB Ch2" in amber; at 0.5 it is just below -6 dB and teal.
    if (peak > 0.0001f)
    {
        const float dB = juce::jmax (-60.0f, 20.0f * std::log10 (peak));
        return { juce::String (dB, 1) + " dB" + suffix, juce::Colour (dB > -6.0f ? amber : teal) };
    }

    return { "No signal", juce::Colour (dimText) };
}

void AudioSettingsDialog::updateMeter()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto& separate = engine.getInputs().getSeparateInput();
    // While a separate input runs, all three readings come from it, and otherwise from the
    // engine's own input, so that level and channel never mix two sources.
    const bool separateRunning = separate.isRunning();
    const float peak = separateRunning ? separate.getPeakLevel() : engine.getInputs().getInputPeak();
    const float rms = separateRunning ? separate.getRmsLevel() : engine.getInputs().getInputRms();
    const int channel = separateRunning ? separate.getLoudestChannel() : engine.getInputs().getInputLoudestChannel();
    const int inputChannels = engine.getInputs().getInputChannelCount();

    const float rmsPosition = levelToMeterPosition (rms);
    const float peakPosition = levelToMeterPosition (peak);
    // The bar follows the average level and the marker the peak, each with its own fall factor.
    meterBar = followMeter (meterBar, rmsPosition, barFallFactor);
    peakMarker = followMeter (peakMarker, peakPosition, peakFallFactor);

    const auto level = describeLevel (peak, channel, inputChannels);
    levelLabel.setText (level.first, juce::dontSendNotification);
    levelLabel.setColour (juce::Label::textColourId, level.second);

    const bool hasInput = inputChannels > 0;
    const auto notice = engine.getInputs().getInputStatusText();
    // Listing the devices on each call would be wasteful, so it happens only when the input comes
    // or goes or the notice changes. This also catches changes that arrive through no callback.
    if (hasInput != lastHasInput || notice != lastNotice)
    {
        lastHasInput = hasInput;
        lastNotice = notice;
        refreshInputDeviceList();
        updateStatusText();
    }

    // Only the meter is redrawn, with two pixels to spare for its outline; the labels repaint
    // themselves.
    repaint (meterArea.expanded (2));
}

bool AudioSettingsDialog::interfaceTestHolds (const juce::String& inputName, const juce::String& notice) const
{
    // The notice is searched as well, so the interface can be recognised from an error text when
    // the input name does not show it. Case is ignored.
    for (const auto& text : { inputName.toLowerCase(), notice.toLowerCase() })
        if (text.contains ("portacapture") || text.contains ("tascam"))
            return true;

    return false;
}

void AudioSettingsDialog::updateStatusText()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto* manager = engine.getDevice().getDeviceManager ();
    auto* device = manager != nullptr ? manager->getCurrentAudioDevice() : nullptr;
    const auto notice = engine.getInputs().getInputStatusText();
    const int inputChannels = engine.getInputs().getInputChannelCount();

    juce::String status, hint;
    juce::uint32 hintColour = dimText;

    // Without an output device neither rates nor latency can be shown, so this branch only asks
    // for a device.
    if (device == nullptr)
    {
        status = "No audio output device selected.\nSelect an audio driver and output device from the list above.";
        hint = "Audio output is currently inactive.";
        hintColour = amber;
    }
    else
    {
        auto& separate = engine.getInputs().getSeparateInput();
        const bool separateRunning = separate.isRunning();
        // The manager cannot be null here, because a device was obtained from it.
        const auto setup = manager->getAudioDeviceSetup();
        // The setup may hold no name, in which case the device's own is used.
        const auto outputName = setup.outputDeviceName.isNotEmpty() ? setup.outputDeviceName : device->getName();
        const double deviceRate = device->getCurrentSampleRate();
        const double captureRate = separate.getSampleRate();
        const bool deviceHasInputs = device->getActiveInputChannels().countNumberOfSetBits() > 0;
        const auto inputName = engine.getInputs().getInputDeviceName();

        status << "Output: " << outputName << " (" << device->getTypeName() << ")  |  " << numberText (deviceRate)
               << " Hz  |  " << device->getCurrentBufferSizeSamples() << " smp  |  "
               << device->getActiveOutputChannels().countNumberOfSetBits() << " ch\n";

        if (inputChannels <= 0)
        {
            status << "Input: Off (safe stereo output) - pick an Input Device above or arm an Audio Track [R]";
        }
        else if (separateRunning)
        {
            status << "Input: " << inputName << " (" << (separate.isAsio() ? "Independent ASIO" : "Independent ALSA")
                   << ")  |  " << numberText (captureRate) << " Hz";
            // A difference of up to 1 Hz counts as equal, so rounding does not show up as a
            // conversion. 44100 into 48000 adds " -> 48000 Hz SRC".
            if (std::abs (captureRate - deviceRate) > 1.0)
                status << " -> " << numberText (deviceRate) << " Hz SRC";
            status << "  |  " << inputChannels << " ch";
        }
        else
        {
            // The rate shows as 0 when the output device has no active inputs of its own.
            status << "Input: " << inputName << " (Same-Device Duplex)  |  "
                   << numberText (deviceHasInputs ? deviceRate : 0.0) << " Hz  |  " << inputChannels << " ch";
        }

        const int inSamples = engine.getDevice().getInputLatencySamples ();
        const int outSamples = juce::jmax (0, engine.getDevice().getOutputLatencySamples ());
        // A stand-by rate keeps the round-trip figure from dividing by zero. At 48000 Hz, 256
        // samples in and 512 out read 5.3, 10.7 and 16.0 ms.
        const double latencyRate = deviceRate > 0.0 ? deviceRate : 44100.0;
        status << "\nLatency: In " << millisecondsText (inSamples, deviceRate) << " ms (" << inSamples << " smp)"
               << "  |  Out " << millisecondsText (outSamples, deviceRate) << " ms (" << outSamples << " smp)"
               << "  |  Round-Trip " << juce::String ((inSamples + outSamples) / latencyRate * 1000.0, 1) << " ms";

        const double inputRate = separateRunning ? captureRate : (deviceHasInputs ? deviceRate : 0.0);
        const bool interfaceInUse = interfaceTestHolds (inputName, notice);

        // The first case that fits supplies the hint, so their order is their priority: errors,
        // Bluetooth output, conversion between rates, the recognised interface, no input, and last
        // the plain message.
        if (notice.isNotEmpty())
        {
            hint = "Input error: " + notice;
            const auto lower = notice.toLowerCase();
            // The recognised interface gets its own advice with any error; for others the general
            // advice appears only if the error speaks of a sample rate or a mismatch.
            if (interfaceInUse)
                hint << portacaptureTip;
            else if (lower.contains ("mismatch") || lower.contains ("sample rate"))
                hint << sampleRateTip;
            hintColour = red;
        }
        else if (hxv::isBluetoothHandsFreeName (outputName))
        {
            hint = "Bluetooth A2DP output detected (~150-250 ms latency). Keep track Monitor [I] = Off while recording; "
                   "Independent Input keeps Bluetooth out of 16 kHz HFP mode.";
            hintColour = amber;
        }
        else if (separateRunning && std::abs (captureRate - deviceRate) > 1.0)
        {
            hint = "Cross-sample-rate lock-free resampling active (" + formatSampleRateKHz (captureRate) + " -> "
                   + formatSampleRateKHz (deviceRate) + "). No USB FS mismatch across separate interfaces.";
            hintColour = teal;
        }
        else if (interfaceInUse)
        {
            hint = "Tascam Portacapture X8 active at native " + formatSampleRateKHz (inputRate)
                   + " (USB interface supports 44.1/48/96 kHz; 192 kHz is SD-card only).";
            hintColour = teal;
        }
        else if (inputChannels <= 0)
        {
            // Picks the ASIO entry to suggest: the first whose name is recognised, or else the
            // last one in the list. Both pointers refer into devices and are used before anything
            // can rebuild it.
            const hxv::CaptureDeviceInfo* asio = nullptr;
            const hxv::CaptureDeviceInfo* lastAsio = nullptr;
            for (const auto& entry : devices)
            {
                if (!entry.isAsio)
                    continue;

                lastAsio = &entry;
                const auto lower = entry.name.toLowerCase();
                if (asio == nullptr && (lower.contains ("portacapture") || lower.contains ("tascam")))
                    asio = &entry;
            }

            if (asio == nullptr)
                asio = lastAsio;

            if (asio != nullptr)
            {
                hint = "Detected ASIO input: " + asio->name
                       + ". Select it in Input Device above to capture via USB while monitoring through your headphones.";
                hintColour = teal;
            }
            else
            {
                hint = "Tip: Select any USB mic or ALSA/PulseAudio interface in Independent Input above to mix "
                       "hardware across sample rates.";
            }
        }
        else
        {
            hint = "Live input active. Speak or play into your mic/interface to verify the Input Level meter above.";
        }
    }

    // What the last Test / Retry did stays in view until the user picks or refreshes the list.
    if (retryOutcome.isNotEmpty())
    {
        // Takes the place of whichever hint was chosen above, an error included; the status text
        // stays.
        hint = retryOutcome;
        hintColour = amber;
    }

    statusLabel.setText (status, juce::dontSendNotification);
    hintLabel.setText (hint, juce::dontSendNotification);
    hintLabel.setColour (juce::Label::textColourId, juce::Colour (hintColour));
    // Records what is now on display, so that updateMeter does not refresh again for a change
    // already shown.
    lastHasInput = inputChannels > 0;
    lastNotice = notice;
}

//==============================================================================
namespace
{
/** Deletes the dialog's window when the component it was opened from goes, before the engine
    that both use can go too (the modal manager would otherwise delete it at exit, after the
    engine). Goes itself with whichever of the two goes first. */
class ClosesWithItsOwner final : private juce::ComponentListener
{
public:
    // Must be created with new, since it deletes itself. It listens to both components to learn
    // which goes first.
    ClosesWithItsOwner (juce::Component& ownerToFollow, juce::Component& dialogWindow)
        : owner (&ownerToFollow), dialog (&dialogWindow)
    {
        owner->addComponentListener (this);
        dialog->addComponentListener (this);
    }

private:
    void componentBeingDeleted (juce::Component& going) override
    {
        // Both registrations end before anything is deleted; otherwise deleting the dialog would
        // call this method again on an object already gone.
        owner->removeComponentListener (this);
        dialog->removeComponentListener (this);
        // Holds the dialog only if the owner is the one going; if the dialog itself is going, it
        // is empty and nothing is deleted twice. Being a local, it outlives this object and
        // deletes the dialog when the method returns.
        std::unique_ptr<juce::Component> toClose (&going == owner ? dialog : nullptr);
        delete this;
    }

    // Both are alive while this is: whichever goes first ends it.
    juce::Component* const owner;
    juce::Component* const dialog;
};

/** The framework's own dialog window is made on the desktop and maps as soon as it gets its native
    title bar, at the framework's place; this one stays off the desktop until it is placed. */
class SettingsWindow final : public juce::DialogWindow
{
public:
    // The true lets Escape close the window and the false keeps it off the desktop. The scale
    // comes from the reference component, so both appear at the same size; without one it is 1.
    explicit SettingsWindow (juce::Component* reference)
        : juce::DialogWindow (
            "Audio I/O Settings",
            juce::Colour (background),
            true,
            false,
            reference != nullptr ? juce::Component::getApproximateScaleFactorForComponent (reference) : 1.0f)
    {
    }

    // Only hides the window. Deleting it is left to the modal manager, so it is safe to call from
    // a button inside the window.
    void closeButtonPressed() override { setVisible (false); }
};
} // namespace

void showAudioSettingsDialog (hxv::AudioEngine& engine, juce::Component* reference)
{
    // A plain pointer is enough because enterModalState below hands the window over for deletion.
    auto* window = new SettingsWindow (reference);
    // The window owns the dialog and takes its size from it.
    window->setContentOwned (new AudioSettingsDialog (engine), true);
    window->setResizable (true, false);
    window->setUsingNativeTitleBar (true);

    // Placed before it shows: moved once shown, a loaded manager applies each place in turn, late,
    // and the dialog is still moving under the pointer after it first showed.
    centreToolWindow (*window, dialogWidth, dialogHeight, reference);
    // The native window exists from here on, so the steps that work on it follow.
    window->addToDesktop();
    applyDarkTitleBar (*window);

    if (reference != nullptr)
    {
        UI::setOwnerWindow (*window, *reference);
        // Not stored anywhere, as it removes itself when either component goes. Without a
        // reference component there is no owner to follow.
        new ClosesWithItsOwner (*reference, *window);
    }

    UI::askToKeepPlace (*window);
    // This makes the window visible, gives it the keyboard focus and has it deleted once
    // dismissed. It returns at once and does not wait for the window to close.
    window->enterModalState (true, nullptr, true);
}
