/*
 * Drives the audio settings dialog with a real engine and checks its second input list from
 * display to capture. The ALSA devices come from a configuration file that is written before the
 * engine starts, and the engine's main device type is a test one without inputs. Choosing an entry
 * in the list must start a separate capture, which the test then reads back through the engine.
 */
#include "app/AudioSettingsDialog.h"

#include "engine/InputTestDevices.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"

#include <gtest/gtest.h>

namespace
{
// ALSA reads ~/.asoundrc; each test process has a home of its own, so these devices are only
// this test's: a capture PCM that makes silence, and a Bluetooth-named one.
void writeAlsaDevices()
{
    const auto rc = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".asoundrc");
    // The hint block with "show on" is what puts a PCM into ALSA's device listing; its description
    // becomes the name shown in the list.
    rc.replaceWithText ("pcm.orvane_test_mic {\n type null\n hint { show on description \"Test Microphone (USB Audio Device)\" }\n}\n"
                        "pcm.bluez_test {\n type null\n hint { show on description \"Headset (Bluetooth Hands-Free)\" }\n}\n");
}

// Matches on the start of the text because entries end in details such as the rate and channel
// count. Returns 0 when nothing matches, which a ComboBox treats as no selection.
int itemIdStartingWith (juce::ComboBox& list, const juce::String& text)
{
    for (int i = 0; i < list.getNumItems(); ++i)
        if (list.getItemText (i).startsWith (text))
            return list.getItemId (i);

    return 0;
}
} // namespace

TEST (AudioSettingsCaptureTest, TheSecondInputListShowsAlsaCaptureDevicesAndCapturesFromTheChosenOne)
{
    writeAlsaDevices();
    auto config = std::make_shared<testsupport::InputDeviceConfig>();
    config->inputNames = {};
    // The lambda holds its own shared pointer, so the configuration stays alive as long as the
    // engine may use it.
    hxv::AudioEngine engine ([config] (juce::AudioDeviceManager& manager)
                             { manager.addAudioDeviceType (std::make_unique<testsupport::InputTestDeviceType> (config)); });
    ASSERT_EQ (engine.initialise(), juce::String());

    AudioSettingsDialog dialog (engine);
    testsupport::UserInput::showOnDesktop (dialog);
    auto& list = dialog.getInputDeviceList();
    testsupport::UserInput::click (dialog.getRefreshButton());

    juce::StringArray items;

    for (int i = 0; i < list.getNumItems(); ++i)
        items.add (list.getItemText (i));

    // An assertion rather than an expectation, because the rest of the test selects this entry.
    ASSERT_TRUE (items.contains ("Test Microphone (USB Audio Device) [ALSA, 48 kHz, 2 ch]")) << items.joinIntoString ("\n");
    EXPECT_EQ (items[items.size() - 1], "Headset (Bluetooth Hands-Free) [ALSA, 48 kHz, 2 ch] [BT]") << "Bluetooth comes last";
    EXPECT_FALSE (items.joinIntoString ("|").contains ("Discard all samples")) << "ALSA's null plugin is no device";

    // Choosing the microphone, as the list's own change does.
    const auto micId = itemIdStartingWith (list, "Test Microphone");
    // The synchronous notification runs the list's change handler before this call returns. The
    // capture may start later, so its state is polled for up to 10 seconds.
    list.setSelectedId (micId, juce::sendNotificationSync);
    ASSERT_TRUE (testsupport::runUntil ([&] { return engine.getInputs().getSeparateInput().isRunning(); }, 10000)) << engine.getInputs().getInputStatusText();
    EXPECT_TRUE (dialog.getStatusText().contains ("Independent ALSA")) << dialog.getStatusText();
    EXPECT_EQ (engine.getInputs().getSeparateInput().getDeviceId(), "orvane_test_mic");
    // The channel names use the first ten characters of the description, "Test Micro", followed by
    // the channel number.
    EXPECT_EQ (engine.getInputs().getSeparateInput().getInputChannelNames().joinIntoString ("|"), "Test Micro 1|Test Micro 2");
    EXPECT_GT (engine.getDevice().getInputLatencySamples (), 0);

    testsupport::UserInput::click (dialog.getRefreshButton());
    // Refreshing lists the devices again, and the selection must still be the item that was chosen
    // before.
    EXPECT_EQ (list.getSelectedId(), micId) << "the running device stays selected";
    testsupport::writeSnapshot (dialog, "audio_settings_second_input");


    // A device that went away: the engine's status names it.
    EXPECT_EQ (engine.getInputs().setIndependentInputDevice ("orvane_no_such_device"), "Capture device not found: orvane_no_such_device");
}
