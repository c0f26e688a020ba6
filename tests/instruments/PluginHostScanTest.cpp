/*
 * Runs real scans over copies of test plug-ins, one of which crashes, and then uses the instrument
 * that was found. A shared rig sets up the folders and the host, starts the scan and runs the
 * message loop until the finish callback reports a count. From there the tests cover blacklisting,
 * playing and saving state, editor windows, and stopping a scan while a plug-in is being examined.
 * Scanning goes through a separate helper program, which the last test replaces with a script that
 * only sleeps.
 */
#include "TestPlugins.h"
#include "instruments/PluginEditorWindow.h"
#include "instruments/PluginHostManager.h"
#include "instruments/Vst3HostedInstrument.h"
#include "support/FirstShowings.h"
#include "support/TestSupport.h"
#include "ui/PostedMessages.h"

#include <gtest/gtest.h>

#include <optional>

using namespace hxv;

namespace
{
// A host whose search path file names a folder of copied test plug-ins. The temporary folder is
// declared first because the other paths are built from it, and so that it is destroyed after the
// host. Check copied before scanning.
struct ScannedHost
{
    testsupport::TempFolder temp;
    PluginHostManager host;
    juce::File plugins = temp.getChildFile ("plugins");
    juce::File crash = temp.getChildFile ("vst3_deadmanspedal.txt");
    std::vector<juce::String> progressNames;
    // -1 means no finish was reported; 0 would be a real result, a scan that found nothing.
    int finishedCount = -1;

    ScannedHost()
    {
        host.setCrashListFile (crash);
        // Kept in a flag for the tests to assert on, since GoogleTest's fatal assertions cannot be
        // used in a constructor.
        copied = instrumenttest::copyTestPluginsInto (plugins);
        const auto json = temp.getChildFile ("vst3_paths.json");
        json.replaceWithText ("{\"paths\": [\"" + plugins.getFullPathName() + "\"]}");
        host.loadSearchPaths (json);
    }

    // startScan returns while the work is still going on, so the message loop has to run here for
    // the callbacks to arrive. Returns false if no finish came within the limit.
    bool scan()
    {
        host.startScan ([this] (const juce::String& name, float) { progressNames.push_back (name); },
                        [this] (int count) { finishedCount = count; });
        return testsupport::runUntil ([this] { return finishedCount >= 0; }, 120000);
    }

    // Creates the first instrument in the list, or returns null when there is none, so callers
    // must check the result. The error check is non-fatal because a fatal one cannot return from a
    // function with a result.
    std::unique_ptr<Vst3HostedInstrument> create()
    {
        const auto list = host.getInstrumentPlugins();
        if (list.empty())
            return {};
        juce::String error;
        auto instrument = host.createInstrument (list[0].id, 48000.0, 256, error);
        EXPECT_TRUE (error.isEmpty()) << error;
        return instrument;
    }

    bool copied = false;
};
} // namespace

TEST (PluginHostScan, ACrashingPluginIsBlacklistedAndTheInstrumentIsFound)
{
    ScannedHost rig;
    ASSERT_TRUE (rig.copied);
    // The scan depends on this program; checking it first shows its path instead of a less clear
    // scan failure later.
    ASSERT_TRUE (rig.host.getScanHelper().existsAsFile()) << rig.host.getScanHelper().getFullPathName();

    ASSERT_TRUE (rig.scan());
    EXPECT_FALSE (rig.host.isScanning());
    EXPECT_TRUE (rig.host.getLastScanError().isEmpty()) << rig.host.getLastScanError();
    EXPECT_EQ (rig.finishedCount, 1);
    EXPECT_FALSE (rig.progressNames.empty());

    const auto list = rig.host.getInstrumentPlugins();
    ASSERT_EQ (list.size(), 1u);
    EXPECT_TRUE (list[0].id.startsWith ("vst3:orvanetestsynth_")) << list[0].id;
    EXPECT_EQ (list[0].manufacturer, "Orvane Tests");

    const auto crashedPath = rig.plugins.getChildFile ("CrashingPlugin.vst3").getFullPathName();
    EXPECT_TRUE (rig.host.getBlacklist().contains (crashedPath)) << rig.host.getBlacklist().joinIntoString (";");
    EXPECT_EQ (rig.crash.getSize(), 0) << "a finished scan empties the crash list";

    juce::String error;
    // The scan did not list the crashing plug-in, so it is added by hand. Without this, creation
    // would stop at the lookup and never reach the blacklist check.
    juce::PluginDescription crashed;
    crashed.name = "Crashing";
    crashed.pluginFormatName = "VST3";
    crashed.fileOrIdentifier = crashedPath;
    crashed.uniqueId = 1;
    crashed.isInstrument = true;
    rig.host.addKnownPlugin (crashed);
    EXPECT_EQ (rig.host.createInstrument ("vst3:crashing_00000001", 48000.0, 256, error), nullptr);
    EXPECT_EQ (error, "VST3 plugin is blacklisted after a previous crash: Crashing");

    // The saved list keeps the blacklist for the next start.
    const auto saved = rig.temp.getChildFile ("vst3_plugins.xml");
    ASSERT_TRUE (rig.host.saveKnownPluginList (saved));
    PluginHostManager next;
    // The crash list is empty by now, so the blacklist entry can only come from the saved XML.
    next.setCrashListFile (rig.crash);
    ASSERT_TRUE (next.loadKnownPluginList (saved));
    EXPECT_TRUE (next.getBlacklist().contains (crashedPath));
}

TEST (PluginHostScan, TheHostedTestSynthPlaysAndKeepsItsState)
{
    ScannedHost rig;
    ASSERT_TRUE (rig.copied);
    ASSERT_TRUE (rig.scan());
    auto instrument = rig.create();
    ASSERT_NE (instrument, nullptr);
    EXPECT_TRUE (instrument->isPrepared());
    EXPECT_TRUE (instrument->hasEditor());
    EXPECT_EQ (instrument->getFormatName(), "VST3");
    EXPECT_EQ (instrument->getIdentifier(), rig.host.getInstrumentPlugins()[0].id);

    juce::AudioBuffer<float> buffer (2, 1024);
    buffer.clear();
    juce::MidiBuffer midi;
    // The note starts at sample 100, so samples 0 to 99 must be exactly silent. A host that
    // dropped event positions would sound from sample 0.
    midi.addEvent (juce::MidiMessage::noteOn (1, 69, 1.0f), 100);
    instrument->processBlock (buffer, midi, 0, 1024);
    EXPECT_EQ (buffer.getMagnitude (0, 0, 100), 0.0f);
    EXPECT_GT (buffer.getMagnitude (0, 100, 924), 0.3f) << "the note sounds from its position on";
    EXPECT_GT (buffer.getMagnitude (1, 100, 924), 0.3f);

    instrument->sendAllNotesOff();
    buffer.clear();
    juce::MidiBuffer none;
    instrument->processBlock (buffer, none, 0, 512);
    EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f) << "all notes off silenced it";

    const auto state = instrument->getStateBase64();
    ASSERT_TRUE (state.isNotEmpty());
    auto second = rig.create();
    ASSERT_NE (second, nullptr);
    auto* level = second->getPluginInstance()->getParameters()[0];
    // Moved away from 0.5 first; otherwise two instances with equal defaults would pass even if
    // the state were ignored.
    level->setValueNotifyingHost (0.9f);
    EXPECT_TRUE (second->setStateBase64 (state));
    EXPECT_NEAR (level->getValue(), 0.5f, 1e-3) << "the state carries the level back";
}

TEST (PluginHostScan, EditorWindowsFallBackToTheGenericEditorAndCloseOnce)
{
    ScannedHost rig;
    ASSERT_TRUE (rig.copied);
    ASSERT_TRUE (rig.scan());
    auto instrument = rig.create();
    ASSERT_NE (instrument, nullptr);

    int closed = 0;
    // Has to exist before the window does, as it is asked later for the size at the first showing.
    testsupport::FirstShowings showings;
    auto first = std::make_unique<PluginEditorWindow> ("Track 1 - " + instrument->getName(),
                                                       instrument->getPluginInstance(), [&closed] { ++closed; }, true);
    EXPECT_FALSE (first->showsGenericEditor());

    // First shown at its editor's size, not at a passing one a late window manager could keep.
    ASSERT_NE (first->getPeer(), nullptr);
    // Under X11 the native handle is the window id itself, not a pointer to it, hence the casts to
    // an integer.
    const auto window = (unsigned long) (juce::pointer_sized_uint) first->getPeer()->getNativeHandle();
    std::optional<juce::Rectangle<int>> shownAt;
    ASSERT_TRUE (testsupport::runUntil ([&] { return (shownAt = showings.of (window)).has_value(); }));
    EXPECT_EQ (shownAt->getWidth(), first->getWidth());
    EXPECT_EQ (shownAt->getHeight(), first->getHeight());
    EXPECT_EQ (first->getName(), "Track 1 - " + instrument->getName());
    EXPECT_GT (first->getContentComponent()->getWidth(), 0);
    testsupport::runMessagesPostedSoFar();
    testsupport::writeSnapshot (*first, "plugin_editor_window");

    // A JUCE processor has one active editor at a time, so the second window cannot show the
    // plug-in's own. The empty title falls back to the plug-in's name, and the close callback may
    // be null.
    auto second = std::make_unique<PluginEditorWindow> ("", instrument->getPluginInstance(), nullptr, true);
    EXPECT_TRUE (second->showsGenericEditor()) << "the editor is already shown in the first window";
    EXPECT_EQ (second->getName(), instrument->getPluginInstance()->getName());
    testsupport::runMessagesPostedSoFar();
    testsupport::writeSnapshot (*second, "plugin_editor_window_generic");

    first->closeButtonPressed();
    first->closeButtonPressed();
    EXPECT_EQ (closed, 1) << "the close callback runs once";
    EXPECT_FALSE (first->isVisible());
    EXPECT_EQ (first->getPlugin(), nullptr);
    EXPECT_EQ (instrument->getPluginInstance()->getActiveEditor(), nullptr) << "closing dropped the editor";

    // The second window was never closed and still shows an editor for the plug-in, so both go
    // while the instrument is alive.
    second.reset();
    first.reset();
}

TEST (PluginHostScan, StoppingDuringAnExaminationCancelsWithoutBlacklistingOrReporting)
{
    ScannedHost rig;
    ASSERT_TRUE (rig.copied);
    // A helper that never finishes stands for a plug-in that takes long to load.
    const auto helper = rig.temp.getChildFile ("slow-helper.sh");
    // exec replaces the shell with sleep, so ending the helper process ends the sleep too and
    // leaves no child behind. The line feeds are forced because a carriage return would break the
    // interpreter line.
    helper.replaceWithText ("#!/bin/sh\nexec sleep 60\n", false, false, "\n");
    helper.setExecutePermission (true);
    rig.host.setScanHelper (helper);
    // An older crash, present before the scan, shows that stopping neither loses entries nor adds
    // one: the blacklist must end with exactly this path.
    rig.crash.replaceWithText ("/plugins/old-crash.vst3\n", false, false, "\n");

    rig.host.startScan ([&rig] (const juce::String& name, float) { rig.progressNames.push_back (name); },
                        [&rig] (int count) { rig.finishedCount = count; });
    // Waits for the first progress report so the stop lands during an examination, not before the
    // scan has begun.
    ASSERT_TRUE (testsupport::runUntil ([&rig] { return ! rig.progressNames.empty(); }, 20000));

    const auto before = juce::Time::getMillisecondCounter();
    rig.host.stopScan();
    // Unsigned subtraction stays correct even if the millisecond counter wraps between the two
    // readings.
    EXPECT_LT (juce::Time::getMillisecondCounter() - before, 5000u) << "a stop never waits for the plug-in";
    EXPECT_FALSE (rig.host.isScanning());

    // A worker that ended posted what it had before the stop returned; one let go posts nothing.
    ASSERT_TRUE (testsupport::runMessagesPostedSoFar());
    EXPECT_EQ (rig.finishedCount, -1) << "a stopped scan reports no result";
    EXPECT_TRUE (rig.host.getBlacklist().contains ("/plugins/old-crash.vst3"));
    EXPECT_EQ (rig.host.getBlacklist().size(), 1) << "the file being examined is not blacklisted";
    EXPECT_TRUE (rig.crash.loadFileAsString().contains ("/plugins/old-crash.vst3")) << "the crash list is kept";
}
