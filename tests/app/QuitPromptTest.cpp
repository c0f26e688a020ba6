/*
 * Checks when quitting asks about unsaved changes, what each answer leads to, and the box that
 * asks. The tests share a fixture with an AppState over a temporary settings file and an audio
 * engine, and call static functions of HarmovexApplication on them. The first two tests pass the
 * state or an answer straight in, without a box. The last one shows the real box on the desktop,
 * clicks its buttons and waits for the answer to come back through the callback.
 */
#include "app/AppLookAndFeel.h"
#include "state/AppState.h"
#include "app/HarmovexApplication.h"
#include "engine/AudioEngine.h"
#include "main/MainComponent.h"
#include "main/MainComponentTestSupport.h"

#include "support/FirstShowings.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
class QuitPromptTest : public ::testing::Test
{
protected:
    void SetUp() override { markClean(); }

    // Unsaved work is held in two separate flags, one on the state and one on its project, so both
    // must be cleared for a clean start.
    void markClean()
    {
        appState.modified = false;
        appState.getProjectState().setDirty (false);
    }

    // Declared before appState, whose initialiser takes the settings path from it; members are
    // built in this order and destroyed in reverse, so the folder outlives the state.
    testsupport::TempFolder temp;
    AppState appState{ temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
};
} // namespace

TEST_F (QuitPromptTest, PromptOnlyWithUnsavedChanges)
{
    struct Case
    {
        const char* name;
        bool modified, dirty, prompt;
    };
    // Either flag alone is enough to prompt; only the row with both false expects none.
    const Case cases[] = {
        { "clean", false, false, false },
        { "only the state's modified flag", true, false, true },
        { "only the project's dirty flag", false, true, true },
        { "both", true, true, true },
    };

    // With no state there is nothing to lose, so null means no prompt.
    EXPECT_FALSE (HarmovexApplication::needsQuitPrompt (nullptr));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        appState.modified = c.modified;
        appState.getProjectState().setDirty (c.dirty);
        EXPECT_EQ (HarmovexApplication::needsQuitPrompt (&appState), c.prompt);
    }
}

TEST_F (QuitPromptTest, AnswersDecideWhetherToQuit)
{
    const auto writable = temp.getChildFile ("song.hxv");
    temp.getChildFile ("blocker").replaceWithText ("a file where a folder should be");
    // Its parent "blocker" is a plain file, so no file can be created at this path and the save
    // has to fail.
    const auto unwritable = temp.getChildFile ("blocker/song.hxv");

    struct Case
    {
        const char* name;
        int answer;
        bool withContent;
        juce::File currentFile;
        bool quits;
    };
    // A save quits only if it succeeds: the unwritable path and the empty one both keep the
    // application running. The -1 row expects the same as cancel.
    const Case cases[] = {
        { "cancel", HarmovexApplication::cancelQuit, true, writable, false },
        { "don't save", HarmovexApplication::quitWithoutSaving, true, writable, true },
        { "save succeeds", HarmovexApplication::saveAndQuit, true, writable, true },
        { "save fails", HarmovexApplication::saveAndQuit, true, unwritable, false },
        { "save without a window", HarmovexApplication::saveAndQuit, false, writable, true },
        { "save without a window or a file", HarmovexApplication::saveAndQuit, false, {}, false },
        { "box closed some other way", -1, true, writable, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A file left by an earlier case would satisfy or break the existence checks below.
        writable.deleteFile();
        appState.currentFile = c.currentFile.getFullPathName();
        // Set again for each case, since a successful save clears it.
        appState.modified = true;

        MainComponent content (appState, engine, testsupport::offlineBackend (temp.getFolder()));
        // A count rather than a flag, so quitting twice (2 instead of 1) fails too.
        int quits = 0;
        HarmovexApplication::handleQuitAnswer (c.answer,
                                               c.withContent ? &content : nullptr,
                                               &appState,
                                               [&quits] { ++quits; });

        EXPECT_EQ (quits, c.quits ? 1 : 0);

        if (c.answer == HarmovexApplication::saveAndQuit && c.quits)
        {
            EXPECT_TRUE (writable.existsAsFile());
            EXPECT_FALSE (appState.hasUnsavedChanges());
        }

        // Cancel, don't save and -1 all run with the writable path as the current file, so a stray
        // save would show up here.
        if (c.answer != HarmovexApplication::saveAndQuit)
        {
            EXPECT_FALSE (writable.existsAsFile());
        }
    }
}

TEST_F (QuitPromptTest, BoxAsksWithThreeButtonsInOrder)
{
    AppLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    const std::pair<const char*, int> cases[] = {
        { "Save", HarmovexApplication::saveAndQuit },
        { "Don't Save", HarmovexApplication::quitWithoutSaving },
        { "Cancel", HarmovexApplication::cancelQuit },
    };

    for (const auto& [buttonText, expectedAnswer] : cases)
    {
        SCOPED_TRACE (buttonText);
        int answer = -1;
        // Created before the prompt so that it is already watching when the box first shows.
        testsupport::FirstShowings showings;
        HarmovexApplication::showQuitPrompt (nullptr, [&answer] (int result) { answer = result; });

        juce::AlertWindow* box = nullptr;
        // The box may not be on the desktop yet when showQuitPrompt returns, so it is looked for
        // while messages run.
        ASSERT_TRUE (testsupport::runUntil (
            [&]
            {
                auto& desktop = juce::Desktop::getInstance();
                for (int i = 0; i < desktop.getNumComponents(); ++i)
                    if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
                        box = alert;
                return box != nullptr;
            }));

        EXPECT_EQ (box->getName(), "Unsaved Changes");

        // Shown at a passing size first (without its buttons), it could stay so under a manager
        // that answers late, and a click on a button would be lost.
        std::optional<juce::Rectangle<int>> first;
        const auto window = (unsigned long) (juce::pointer_sized_uint) box->getPeer()->getNativeHandle();
        ASSERT_TRUE (testsupport::runUntil ([&] { return (first = showings.of (window)).has_value(); }));
        EXPECT_EQ (first->getWidth(), box->getWidth());
        EXPECT_EQ (first->getHeight(), box->getHeight());
        EXPECT_EQ (HarmovexApplication::quitPromptOptions().getMessage(),
                   "You have unsaved changes (recorded notes or project edits). Do you want to save before "
                   "quitting?");
        EXPECT_EQ (HarmovexApplication::quitPromptOptions().getIconType(),
                   juce::MessageBoxIconType::QuestionIcon);

        juce::StringArray buttonTexts;
        juce::TextButton* target = nullptr;
        for (auto* child : box->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
            {
                buttonTexts.add (button->getButtonText());
                if (button->getButtonText() == buttonText)
                    target = button;
            }

        EXPECT_EQ (buttonTexts, juce::StringArray ({ "Save", "Don't Save", "Cancel" }));

        if (expectedAnswer == HarmovexApplication::saveAndQuit)
            testsupport::writeSnapshot (*box, "QuitPrompt");

        ASSERT_NE (target, nullptr);
        testsupport::UserInput::click (*target);
        // The init capture is needed because a C++17 lambda cannot capture a structured binding by
        // name.
        EXPECT_TRUE (testsupport::runUntil ([&, expected = expectedAnswer] { return answer == expected; }));
        // The desktop must be empty before the next case, or its search could find this box.
        EXPECT_TRUE (
            testsupport::runUntil ([&] { return juce::Desktop::getInstance().getNumComponents() == 0; }));
    }

    // lookAndFeel is a local, so the default must stop referring to it before it is destroyed.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
