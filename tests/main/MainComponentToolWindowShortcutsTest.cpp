#include "main/MainComponent.h"
#include "main/files/FilesArea.h"

#include "engine/AudioEngine.h"
#include "engine/EngineTestSupport.h"
#include "main/EveryToolWindow.h"
#include "main/MainComponentTestSupport.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"
#include "support/DisplayInput.h"
#include "support/TestSupport.h"
#include "ui/arrangement/ArrangementAudioFiles.h"
#include "ui/window/FloatingToolWindow.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

using testsupport::runUntil;

namespace
{
namespace IDs = Project::IDs;

/** Stands in for the application while it lives, so that the one quit road (the application's
    systemRequestedQuit) can be seen to be reached without ending the test run. */
struct QuitRecorder final : juce::JUCEApplicationBase
{
    QuitRecorder() = default;

    const juce::String getApplicationName() override { return "shortcut test"; }
    const juce::String getApplicationVersion() override { return "0"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise (const juce::String&) override {}
    void shutdown() override {}
    void anotherInstanceStarted (const juce::String&) override {}
    void systemRequestedQuit() override { ++quits; }
    void suspended() override {}
    void resumed() override {}
    void unhandledException (const std::exception*, const juce::String&, int) override {}

    int quits = 0;
};

/** The window at 1100x700 on a display of its own, with a song file to save into, one MIDI track
    with a studio synth and one audio track with a stem. Keys go where the display's focus is. */
struct WindowWithTools
{
    WindowWithTools()
    {
        enginetest::prepareHeadless (engine, 44100.0);
        window = std::make_unique<MainComponent> (appState, engine, testsupport::offlineBackend (temp.getFolder()));
        testsupport::showAtDefaultSizeOnTheDisplay (*window, 200);
        appState.currentFile = song.getFullPathName();
    }

    ~WindowWithTools() { window = nullptr; }

    int addSynthTrack()
    {
        const auto track = project().getTracks().addMidiTrack ("Bass", "analog:moog_sub_bass", false);
        return track[IDs::index];
    }

    /** Imports a stem as a new audio track and selects it by a press on its header. */
    int addStemTrack()
    {
        const auto file = arrangementtest::writeWav (temp.getChildFile ("stem.wav"), 4.0, 2);
        EXPECT_TRUE (window->importAudioFileAsTrack (file, false, false));
        EXPECT_TRUE (runUntil ([&] { return ! window->getFiles().isAudioTrackImportRunning(); }, 20000));
        int index = -1;

        for (const auto& track : project().getMixerNode())
            if (Project::isAudioTrack (track))
                index = track[IDs::index];

        return index;
    }

    Project::ProjectState& project() { return appState.getProjectState(); }

    testsupport::TempFolder temp;
    const juce::File song = temp.getChildFile ("song.hxv");
    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    std::unique_ptr<MainComponent> window;
};

/** In the strip at the window's top left, beside its close control: a click there lands on the
    window itself and on none of its content's controls. */
const juce::Point<int> emptyPlace { 12, FloatingToolWindow::closeStripHeight / 2 };
} // namespace

// Whatever tool window the user clicked into last, the application's own shortcuts work from it as
// from the main window: Ctrl+S saves the song, Ctrl+Z takes back the last edit, Space starts and
// pauses playback and Ctrl+Q takes the application's quit road. The keys come from the display,
// into the window that a click gave the keyboard.
TEST (MainComponentToolWindowShortcuts, EachShortcutWorksFromEveryToolWindowMovingThePointer)
{
    WindowWithTools w;
    testsupport::DisplayInput input;
    ASSERT_TRUE (input.isAvailable());
    SCOPED_TRACE (input.hasWindowManager() ? "with a window manager" : "without a window manager");
    auto& window = *w.window;
    const int synthTrack = w.addSynthTrack();
    const int stemTrack = w.addStemTrack();
    ASSERT_GE (stemTrack, 0);

    // Only a standalone application may have an instance; this one is never started.
    const auto factory = juce::JUCEApplicationBase::createInstance;
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    QuitRecorder application;
    juce::JUCEApplicationBase::createInstance = factory;

    const auto tools = testsupport::everyToolWindow (window, stemTrack, synthTrack);

    struct Shortcut
    {
        const char* name;
        std::function<void()> before;
        unsigned long keysym;
        bool withControl;
        std::function<bool()> done;
    };

    const auto muted = [&] { return (bool) w.project().getTracks().getTrack (0).getProperty (IDs::mute); };
    const std::vector<Shortcut> shortcuts {
        { "Ctrl+S saves the song", [&] { w.song.deleteFile(); }, XK_s, true,
          [&] { return w.song.existsAsFile() && window.getStatusText() == "Saved project: song.hxv"; } },
        { "Ctrl+Z undoes the last edit",
          [&]
          {
              w.project().getUndoManager().beginNewTransaction ("Toggle Mute");
              w.project().getMixer().setTrackMute (0, true);
              ASSERT_TRUE (muted());
          },
          XK_z, true, [&] { return ! muted(); } },
        { "Space plays", [] {}, XK_space, false, [&] { return w.engine.getTransport().isRunning(); } },
        { "Space pauses", [] {}, XK_space, false, [&] { return ! w.engine.getTransport().isRunning(); } },
        { "Ctrl+Q quits", [&] { application.quits = 0; }, XK_q, true, [&] { return application.quits == 1; } },
    };

    for (const auto& tool : tools)
    {
        SCOPED_TRACE (tool.name.toStdString());
        tool.open();
        ASSERT_TRUE (runUntil ([&] { return tool.find() != nullptr && tool.find()->isShowing(); }, 30000));
        auto* shown = tool.find();
        ASSERT_NE (shown, &window);
        input.waitUntilOnTheScreen (*shown);

        // The user clicks into it, which gives it the keyboard.
        input.clickInWindow (*shown, emptyPlace);
        ASSERT_TRUE (runUntil ([&] { return shown->getPeer() != nullptr && shown->getPeer()->isFocused(); }, 30000));

        for (const auto& shortcut : shortcuts)
        {
            SCOPED_TRACE (shortcut.name);
            shortcut.before();
            input.pressKey (shortcut.keysym, shortcut.withControl);
            EXPECT_TRUE (runUntil (shortcut.done)) << window.getStatusText();
        }

        if (auto* floating = dynamic_cast<juce::DocumentWindow*> (shown))
            floating->closeButtonPressed();

        ASSERT_TRUE (runUntil ([&] { return tool.find() == nullptr || ! tool.find()->isShowing(); }));
    }
}

namespace
{
/** The first field of the window a click can reach and type into. */
juce::TextEditor* firstTypableField (juce::Component& window, juce::Component& in)
{
    for (auto* child : in.getChildren())
    {
        if (! child->isShowing())
            continue;

        if (auto* editor = dynamic_cast<juce::TextEditor*> (child);
            editor != nullptr && editor->isEnabled() && ! editor->isReadOnly()
            && window.getComponentAt (window.getLocalPoint (editor, editor->getLocalBounds().getCentre())) == editor)
            return editor;

        if (auto* found = firstTypableField (window, *child))
            return found;
    }

    return nullptr;
}
} // namespace

// In a tool window's text field, as in the main window's, the first Escape leaves the field (and
// says so) and the window stays; the next Escape closes the window. The click and the keys come
// from the display.
TEST (MainComponentToolWindowShortcuts, EscapeInAToolWindowsFieldLeavesItThenClosesTheWindowMovingThePointer)
{
    WindowWithTools w;
    testsupport::DisplayInput input;
    ASSERT_TRUE (input.isAvailable());
    SCOPED_TRACE (input.hasWindowManager() ? "with a window manager" : "without a window manager");
    auto& window = *w.window;
    const int synthTrack = w.addSynthTrack();
    const int stemTrack = w.addStemTrack();
    ASSERT_GE (stemTrack, 0);
    juce::StringArray withFields;

    for (const auto& tool : testsupport::everyToolWindow (window, stemTrack, synthTrack))
    {
        SCOPED_TRACE (tool.name.toStdString());
        tool.open();
        ASSERT_TRUE (runUntil ([&] { return tool.find() != nullptr && tool.find()->isShowing(); }, 30000));
        auto* shown = tool.find();
        input.waitUntilOnTheScreen (*shown);
        auto* field = firstTypableField (*shown, *shown);

        if (field == nullptr)
        {
            if (auto* floating = dynamic_cast<juce::DocumentWindow*> (shown))
                floating->closeButtonPressed();

            ASSERT_TRUE (runUntil ([&] { return tool.find() == nullptr || ! tool.find()->isShowing(); }, 30000));
            continue;
        }

        withFields.add (tool.name);
        window.setStatusText ({});
        input.click (*field);
        ASSERT_TRUE (runUntil ([&] { return field->hasKeyboardFocus (false); }, 30000));

        input.pressKey (XK_Escape);
        ASSERT_TRUE (runUntil ([&] { return ! field->hasKeyboardFocus (false); }, 30000)) << "the field kept the keyboard";
        EXPECT_TRUE (shown->isShowing()) << "the first Escape only leaves the field";
        EXPECT_EQ (window.getStatusText(), "Exited text input");
        testsupport::writeSnapshot (*shown, "tool_window_field_left_" + tool.name.removeCharacters (" "));

        input.pressKey (XK_Escape);
        EXPECT_TRUE (runUntil ([&] { return tool.find() == nullptr || ! tool.find()->isShowing(); }, 30000))
            << "the next Escape closes the window";

        if (auto* floating = dynamic_cast<juce::DocumentWindow*> (tool.find()))
            floating->closeButtonPressed();
    }

    // The library's search field and the generation controls' fields are among them.
    EXPECT_TRUE (withFields.contains ("Instrument Library")) << withFields.joinIntoString (", ");
    EXPECT_TRUE (withFields.contains ("Generation Controls")) << withFields.joinIntoString (", ");
}
