/*
 * Tests the audio settings dialog against a real engine whose device type is a synthetic one,
 * described by a shared config that a test fills in before it builds the engine. The order is the
 * same throughout: config, engine, initialise(), then a dialog that refers to the engine and so
 * has to go before it. Some cases open the dialog in its modal window and click it as a user
 * would, others build it directly and call its handlers. The static helpers that turn levels,
 * rates and devices into text are checked from tables, without an engine.
 */
#include "app/AudioSettingsDialog.h"

#include "engine/InputTestDevices.h"
#include "support/FirstShowings.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "support/WindowManagerFocus.h"

#include <gtest/gtest.h>

namespace
{
using testsupport::InputDeviceConfig;

// The lambda holds its own shared pointer to the config, so the config lives as long as the engine
// may need it, while a test can keep its own pointer and read the probe counter later.
std::unique_ptr<hxv::AudioEngine> makeEngine (std::shared_ptr<InputDeviceConfig> config)
{
    return std::make_unique<hxv::AudioEngine> (
        [config] (juce::AudioDeviceManager& manager)
        { manager.addAudioDeviceType (std::make_unique<testsupport::InputTestDeviceType> (config)); });
}

// Describes one input device that delivers a signal of the given amplitude; 0 gives a silent
// input, for cases that need the device but not a level.
std::shared_ptr<InputDeviceConfig> micConfig (float amplitude)
{
    auto config = std::make_shared<InputDeviceConfig>();
    config->inputNames = { "Mic (Test Box)" };
    config->inputAmplitude = amplitude;
    return config;
}

// An index past the last line gives an empty string, so a status text with too few lines fails the
// comparison instead of crashing the test.
juce::String line (const juce::String& text, int index) { return juce::StringArray::fromLines (text)[index]; }
} // namespace

TEST (AudioSettingsDialogTest, OpensInItsOwnWindowListingSameAsOutputFirstAndCloses)
{
    auto engine = makeEngine (micConfig (0.0f));
    ASSERT_EQ (engine->initialise(), juce::String());

    auto* modalManager = juce::ModalComponentManager::getInstance();
    // Counts are compared with this value, not with zero, so a modal component left by something
    // else does not upset the case.
    const int before = modalManager->getNumModalComponents();
    // Has to exist before the dialog is opened, as the case is about the very first time the
    // window appears.
    testsupport::FirstShowings showings;
    ASSERT_TRUE (showings.isAvailable());
    showAudioSettingsDialog (*engine, nullptr);
    ASSERT_EQ (modalManager->getNumModalComponents(), before + 1);

    // Index 0 is the frontmost modal component, which is the window just opened.
    auto* window = dynamic_cast<juce::DialogWindow*> (modalManager->getModalComponent (0));
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Audio I/O Settings");
    EXPECT_TRUE (window->isUsingNativeTitleBar());

    // It first shows once, where it is put: the framework's own dialog mapped at the framework's
    // place as it got its title bar, and a loaded manager moved it under the pointer afterwards.
    const auto handle = (unsigned long) (juce::pointer_sized_uint) window->getPeer()->getNativeHandle();
    ASSERT_TRUE (testsupport::runUntil ([&] { return showings.of (handle).has_value(); }));
    const auto showing = showings.all();
    ASSERT_EQ (showing.size(), 1u);
    // The recorded showing is in physical pixels while the component's bounds are logical, so the
    // bounds are converted before the two are compared.
    const auto asked =
        juce::Desktop::getInstance().getDisplays().logicalToPhysical (window->getScreenBounds());

    // A window manager has a say in where a window goes, so only the width is compared under one;
    // without a manager the whole rectangle must match, position included.
    if (testsupport::displayHasWindowManager())
        EXPECT_EQ (showing.front().second.getWidth(), asked.getWidth());
    else
        EXPECT_EQ (showing.front().second.toString(), asked.toString());

    auto* dialog = dynamic_cast<AudioSettingsDialog*> (window->getContentComponent());
    ASSERT_NE (dialog, nullptr);
    auto& list = dialog->getInputDeviceList();
    ASSERT_GE (list.getNumItems(), 1);
    EXPECT_EQ (list.getItemText (0), "Same as Output (Low-Latency Duplex)");
    EXPECT_EQ (list.getSelectedId(), AudioSettingsDialog::sameAsOutputId);

    // Turns null when the window is deleted, so the wait below proves that closing destroys the
    // window and does not merely hide it.
    juce::Component::SafePointer<juce::Component> shown (window);
    testsupport::UserInput::click (dialog->getCloseButton());
    EXPECT_TRUE (testsupport::runUntil ([&] { return shown == nullptr; }));
    EXPECT_EQ (modalManager->getNumModalComponents(), before);
    // A missed click leaves it open with no owner to close it; it must not outlive the engine.
    delete shown.getComponent();
}

// The dialog holds the engine, which outlives the window the dialog was opened from but not the
// modal manager that would delete a dialog left open at exit: the dialog goes with that window,
// whether it was still open or closed and waiting to be deleted.
TEST (AudioSettingsDialogTest, GoesWithTheWindowItWasOpenedFromBeforeTheEngineGoes)
{
    auto engine = makeEngine (micConfig (0.0f));
    ASSERT_EQ (engine->initialise(), juce::String());
    auto* modalManager = juce::ModalComponentManager::getInstance();

    // Both states run against the same engine, each with a new owner, so the second pass also
    // shows that the first left nothing behind.
    for (const bool closedFirst : { false, true })
    {
        SCOPED_TRACE (closedFirst ? "closed, not yet deleted" : "still open");
        auto owner = std::make_unique<juce::Component>();
        owner->setSize (800, 600);
        const int before = modalManager->getNumModalComponents();
        showAudioSettingsDialog (*engine, owner.get());
        ASSERT_EQ (modalManager->getNumModalComponents(), before + 1);
        // The window may be deleted along with its owner below, so it is watched through a safe
        // pointer; a raw one could dangle.
        juce::Component::SafePointer<juce::Component> window (modalManager->getModalComponent (0));
        ASSERT_NE (dynamic_cast<juce::DialogWindow*> (window.getComponent()), nullptr);

        // No messages are run between this call and the owner's reset, so a deletion that closing
        // has only scheduled is still pending when the owner goes.
        if (closedFirst)
            dynamic_cast<juce::DialogWindow*> (window.getComponent())->closeButtonPressed();

        owner.reset();
        // Read straight after the reset, without running messages: the dialog has to be deleted
        // during the owner's destruction, not at some later time.
        EXPECT_EQ (window.getComponent(), nullptr);
        delete window.getComponent(); // before the engine, where the dialog stayed
        EXPECT_TRUE (testsupport::runUntil ([&] { return modalManager->getNumModalComponents() == before; }));
    }
}

TEST (AudioSettingsDialogTest, WithoutAnOutputDeviceSaysSo)
{
    // An engine without outputs reports an error from initialise(), yet it must still be usable
    // enough to build the dialog on, since the dialog is where the user would choose a device.
    auto config = std::make_shared<InputDeviceConfig>();
    config->outputNames.clear();
    auto engine = makeEngine (config);
    EXPECT_NE (engine->initialise(), juce::String());

    AudioSettingsDialog dialog (*engine);
    EXPECT_EQ (dialog.getStatusText(),
               "No audio output device selected.\nSelect an audio driver and output device from the list above.");
    EXPECT_EQ (dialog.getHintText(), "Audio output is currently inactive.");
    EXPECT_EQ (dialog.getHintColour(), juce::Colour (0xFFFFC107));

    // The meter is stepped by hand, so the level text can be read at once. With no input open it
    // must say so rather than show a silent level.
    dialog.updateMeter();
    EXPECT_EQ (dialog.getLevelText(), "Input off");
    EXPECT_EQ (dialog.getLevelColour(), juce::Colour (0xFF686874));
}

// Test / Retry with no output device: the chosen input cannot be kept, and the dialog says what
// became of the capture instead of showing Same as Output without a word.
TEST (AudioSettingsDialogTest, TestRetryWithoutAnOutputDeviceSaysWhatHappenedToTheCapture)
{
    auto config = std::make_shared<InputDeviceConfig>();
    config->outputNames.clear();
    config->inputNames = { "Mic (Test Box)" };
    auto engine = makeEngine (config);
    EXPECT_NE (engine->initialise(), juce::String());

    AudioSettingsDialog dialog (*engine);
    testsupport::UserInput::showOnDesktop (dialog);
    auto& list = dialog.getInputDeviceList();

    // The second pass goes on from the dialog as the first left it; only the selection is changed
    // in between.
    for (const bool chooseMic : { false, true })
    {
        SCOPED_TRACE (chooseMic ? "the mic chosen" : "Same as Output");

        // Index 0 is Same as Output, so index 1 is the first real device. The selection is made
        // without a notification, which leaves the click on Test / Retry to act on it.
        if (chooseMic && list.getNumItems() > 1)
            list.setSelectedItemIndex (1, juce::dontSendNotification);

        // Taken before the click, because the retry may put the list back to Same as Output and
        // the name of the refused device would then be lost.
        const auto chosen = list.getText();
        testsupport::UserInput::click (dialog.getTestRetryButton());
        ASSERT_TRUE (testsupport::runUntil ([&] { return dialog.getHintText().startsWith ("Test / Retry: "); }))
            << dialog.getHintText();
        EXPECT_EQ (dialog.getHintColour(), juce::Colour (0xFFFFC107));

        // If the list fell back from another entry, the hint must name the entry that was lost. If
        // the selection did not change, as in the first pass where Same as Output was already
        // chosen, the hint must give the missing output as the reason.
        if (list.getSelectedId() == AudioSettingsDialog::sameAsOutputId && chosen != list.getText())
            EXPECT_TRUE (dialog.getHintText().contains (chosen + " could not be opened")) << dialog.getHintText();
        else
            EXPECT_TRUE (dialog.getHintText().contains ("needs an output device")) << dialog.getHintText();
    }

    // Refresh puts the usual text back.
    testsupport::UserInput::click (dialog.getRefreshButton());
    EXPECT_TRUE (testsupport::runUntil ([&] { return dialog.getHintText() == "Audio output is currently inactive."; }))
        << dialog.getHintText();
}

TEST (AudioSettingsDialogTest, LevelTextAndColourFollowThePeak)
{
    struct Case
    {
        float peak;
        // The channel counts from 0 and is shown from 1, so 0 reads "Ch1"; -1 means that no
        // channel is named. With 0 inputs the level is not looked at.
        int channel, inputs;
        const char* text;
        juce::uint32 colour;
    };
    // The level is 20 * log10 (peak): 0.5 gives -6.02, shown as -6.0 and still teal, while 0.6
    // gives -4.44 and turns amber. 0.0005 would be -66.0 but reads -60.0, the lowest level shown.
    // Exactly 0 has its own text, and the last row shows that having no inputs wins over a peak
    // that would otherwise clip.
    const Case cases[] = {
        { 0.99f, 0, 2, "CLIP! Ch1", 0xFFF44336 },   { 0.5f, -1, 2, "-6.0 dB", 0xFF00D4AA },
        { 0.6f, 1, 2, "-4.4 dB Ch2", 0xFFFFC107 },  { 0.0005f, -1, 2, "-60.0 dB", 0xFF00D4AA },
        { 0.0f, -1, 2, "No signal", 0xFFA6A6B2 },   { 0.99f, 0, 0, "Input off", 0xFF686874 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto [text, colour] = AudioSettingsDialog::describeLevel (c.peak, c.channel, c.inputs);
        EXPECT_EQ (text, c.text);
        EXPECT_EQ (colour, juce::Colour (c.colour));
    }
}

TEST (AudioSettingsDialogTest, AfterFullScaleTheBarAndPeakMarkerFallToZero)
{
    struct Case
    {
        float factor;
        // Calls of followMeter() with a target of 0 that it takes to get from full scale to
        // exactly 0.
        int ticksToZero;
    };
    const Case cases[] = { { AudioSettingsDialog::barFallFactor, 32 }, { AudioSettingsDialog::peakFallFactor, 90 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.factor);
        // Rising is immediate: one step from 0 towards 1 has to arrive at 1, whatever the fall
        // factor is.
        float position = AudioSettingsDialog::followMeter (0.0f, 1.0f, c.factor);
        EXPECT_EQ (position, 1.0f);

        int ticks = 0;
        // The loop ends only at exactly 0, so the position has to land there and not just come
        // close. The limit of 1000 turns a meter that never lands into a failed count instead of a
        // hang.
        while (position > 0.0f && ticks < 1000)
        {
            position = AudioSettingsDialog::followMeter (position, 0.0f, c.factor);
            ++ticks;
        }

        EXPECT_EQ (ticks, c.ticksToZero);
    }
}

TEST (AudioSettingsDialogTest, DeviceEntriesAndRatesReadAsTheUserSeesThem)
{
    // For an ASIO device the label carries neither rate nor channel count, so the 0 channels set
    // here must not show up in it.
    hxv::CaptureDeviceInfo asio;
    asio.name = "Interface";
    asio.isAsio = true;
    asio.numChannels = 0;
    EXPECT_EQ (AudioSettingsDialog::describeDevice (asio), "Interface [ASIO]");

    // Sets every part of the long label to fix the order: name, then driver, rate and channels in
    // brackets, then the default mark, then the Bluetooth mark.
    hxv::CaptureDeviceInfo headset;
    headset.name = "Headset (Bluetooth)";
    headset.sampleRate = 44100.0;
    headset.numChannels = 2;
    headset.isDefault = true;
    headset.isBluetooth = true;
    EXPECT_EQ (AudioSettingsDialog::describeDevice (headset),
               "Headset (Bluetooth) [ALSA, 44.1 kHz, 2 ch] (Default) [BT]");

    // Rates are rounded to one decimal and a trailing ".0" is dropped: 47990 is 47.99 kHz, rounds
    // to 48.0 and reads "48 kHz". A rate of 0 is unknown and shows a question mark.
    const std::pair<double, const char*> rates[] = { { 48000.0, "48 kHz" }, { 44100.0, "44.1 kHz" },
                                                     { 0.0, "? kHz" },      { 47990.0, "48 kHz" },
                                                     { 88200.0, "88.2 kHz" } };
    for (const auto& [rate, text] : rates)
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (AudioSettingsDialog::formatSampleRateKHz (rate), text);
    }

    EXPECT_EQ (AudioSettingsDialog::levelToMeterPosition (1.0f), 1.0f);
    EXPECT_EQ (AudioSettingsDialog::levelToMeterPosition (0.00001f), 0.0f);
    // 0.0316228 is 10 to the power of -1.5, which is -30 dB. Its place at one half fits a scale
    // that is even in decibels from -60 to 0; the 0.00001 above is -100 dB and is held at the
    // lower end.
    EXPECT_NEAR (AudioSettingsDialog::levelToMeterPosition (0.0316228f), 0.5f, 1e-4f);
}

TEST (AudioSettingsDialogTest, SameAsOutputOpensDuplexInputAndTheMeterReadsTheSignal)
{
    auto engine = makeEngine (micConfig (0.5f));
    ASSERT_EQ (engine->initialise(), juce::String());

    AudioSettingsDialog dialog (*engine);
    dialog.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    dialog.setVisible (true);
    EXPECT_EQ (dialog.getWidth(), 640);
    EXPECT_EQ (dialog.getHeight(), 720);
    // Initialising the engine alone opens no input; it takes the choice made below to do that.
    EXPECT_TRUE (line (dialog.getStatusText(), 1).startsWith ("Input: Off (safe stereo output)"));
    EXPECT_EQ (dialog.getHintText(), "Tip: Select any USB mic or ALSA/PulseAudio interface in Independent Input "
                                     "above to mix hardware across sample rates.");

    // No generic text names another platform's sound system or a product that was not detected.
    for (const auto& text : { dialog.getHintText(), dialog.getStatusText(), dialog.getInputDeviceList().getTooltip(),
                              dialog.getRefreshButton().getTooltip(), dialog.getTestRetryButton().getTooltip() })
        for (const auto* word : { "Windows", "WASAPI", "Portacapture", "Tascam" })
            EXPECT_FALSE (text.contains (word)) << text;

    // The list is set silently and the handler called directly, so the choice is handled once and
    // is complete when the next line reads the engine.
    dialog.getInputDeviceList().setSelectedId (AudioSettingsDialog::sameAsOutputId, juce::dontSendNotification);
    dialog.inputDeviceChosen();
    EXPECT_EQ (engine->getInputs().getInputChannelCount(), 2);
    EXPECT_EQ (line (dialog.getStatusText(), 0),
               "Output: Speakers (Test Box) (Synthetic)  |  48000 Hz  |  512 smp  |  2 ch");
    EXPECT_EQ (line (dialog.getStatusText(), 1), "Input: Mic (Test Box) (Same-Device Duplex)  |  48000 Hz  |  2 ch");
    EXPECT_TRUE (line (dialog.getStatusText(), 2).startsWith ("Latency: In "));
    EXPECT_EQ (dialog.getHintText(),
               "Live input active. Speak or play into your mic/interface to verify the Input Level meter above.");

    // A sine of peak 0.5 on both inputs: -6.0 dB is not above -6 dB, so it reads teal. The level
    // of the first blocks heard may still hold the silence before the signal, while their peak
    // already reads it.
    EXPECT_TRUE (testsupport::runUntil (
        [&]
        {
            // The meter is stepped inside the condition, so each poll takes in what the engine has
            // heard since and the bar can move on while the test waits.
            dialog.updateMeter();
            return dialog.getLevelText().startsWith ("-6.0 dB") && dialog.getMeterBar() > 0.8f;
        }, 30000)) << dialog.getLevelText() << ", bar " << dialog.getMeterBar();
    EXPECT_EQ (dialog.getLevelColour(), juce::Colour (0xFF00D4AA));
    // By the scale checked above, a peak of 0.5 lies at about (60 - 6.02) / 60 = 0.90, so 0.8
    // leaves some room below it.
    EXPECT_GT (dialog.getMeterBar(), 0.8f);
    EXPECT_GT (dialog.getPeakMarker(), 0.8f);

    const auto snapshot = testsupport::writeSnapshot (dialog, "AudioSettingsDialog");
    EXPECT_TRUE (snapshot.existsAsFile());
}

TEST (AudioSettingsDialogTest, TestRetryShowsAFailedInputAsAnInputError)
{
    auto config = micConfig (0.0f);
    // The device is listed under this name but fails to open. The output is unaffected, which is
    // why initialise() still succeeds.
    config->failingInput = "Mic (Test Box)";
    auto engine = makeEngine (config);
    ASSERT_EQ (engine->initialise(), juce::String());

    AudioSettingsDialog dialog (*engine);
    testsupport::UserInput::showOnDesktop (dialog);
    testsupport::UserInput::click (dialog.getTestRetryButton());
    ASSERT_TRUE (testsupport::runUntil ([&] { return config->probeOpens.load() == 1; }));

    EXPECT_EQ (dialog.getHintText(), "Input error: " + engine->getInputs().getInputStatusText());
    EXPECT_TRUE (dialog.getHintText().startsWith ("Input error: Could not open audio input ("));
    EXPECT_EQ (dialog.getHintColour(), juce::Colour (0xFFF44336));

    // A notice that speaks of a sample rate carries the sample-rate tip, naming the interface only
    // when the notice names it.
    const std::pair<const char*, const char*> notices[] = {
        { "Sample Rate Mismatch Box",
          " Tip: Set the interface's sample rate to match the desktop's sound settings (PulseAudio/PipeWire or ALSA)." },
        { "Tascam Portacapture X8",
          " Tip: On Portacapture X8, set USB Fs to 48 or 96 kHz (192 kHz is SD-only) to match the desktop's sound "
          "settings (PulseAudio/PipeWire or ALSA)." },
        { "Plain Box", "" },
    };
    // None of these devices exists, and the engine's notice quotes the name it was given, so the
    // words in the name alone decide which tip follows. The last row shows that an ordinary name
    // adds nothing.
    for (const auto& [device, tip] : notices)
    {
        SCOPED_TRACE (device);
        engine->getInputs().setIndependentInputDevice (device);
        // Read right after the engine call, without running messages, so the hint has to reflect
        // the engine's current notice.
        EXPECT_EQ (dialog.getHintText(), "Input error: Capture device not found: " + juce::String (device) + tip);
    }
    engine->getInputs().setIndependentInputDevice ({});

    // A retry clears the cool-down, so the device is probed again.
    const int probes = config->probeOpens.load();
    testsupport::UserInput::click (dialog.getTestRetryButton());
    EXPECT_TRUE (testsupport::runUntil ([&] { return config->probeOpens.load() == probes + 1; }));
}
