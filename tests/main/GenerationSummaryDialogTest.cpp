#include "main/GenerationSummaryDialog.h"

#include "support/FirstShowings.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/window/ToolWindowPlacement.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
class GenerationSummaryDialogTest : public ::testing::Test
{
protected:
    juce::File make (const juce::String& name)
    {
        auto file = temp.getChildFile (name);
        file.replaceWithText ("x");
        return file;
    }

    testsupport::TempFolder temp;
};
} // namespace

TEST_F (GenerationSummaryDialogTest, OffersOnlyTheFilesThatExist)
{
    const auto audio = make ("song_master.wav");
    const auto midi = make ("song.mid");
    const auto script = make ("run.desktop");
    const auto missing = temp.getChildFile ("gone.wav").getFullPathName();

    struct Case
    {
        const char* name;
        juce::String audioPath, midiPath;
        juce::StringArray buttons;
    };
    const Case cases[] = {
        { "both",
          audio.getFullPathName(),
          midi.getFullPathName(),
          { "Open Audio", "Reveal Folder", "Open MIDI", "Close" } },
        { "only the MIDI", {}, midi.getFullPathName(), { "Reveal Folder", "Open MIDI", "Close" } },
        { "deleted before it opened",
          missing,
          temp.getChildFile ("gone.mid").getFullPathName(),
          { "Close" } },
        // The audio path names no file, so nothing is revealed for the MIDI file either.
        { "missing audio", missing, midi.getFullPathName(), { "Open MIDI", "Close" } },
        // A path from the backend that is not a media file is never handed to the desktop opener.
        { "not a media file",
          script.getFullPathName(),
          script.getFullPathName(),
          { "Reveal Folder", "Close" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GenerationSummary summary;
        summary.audioPath = c.audioPath;
        summary.midiPath = c.midiPath;
        GenerationSummaryDialog::Content content (summary);
        EXPECT_EQ (content.getButtonNames(), c.buttons);
    }
}

TEST_F (GenerationSummaryDialogTest, DetailsNameEachPartThatIsKnown)
{
    GenerationSummary summary;
    summary.audioPath = "C:\\renders\\song_master.wav";
    summary.midiPath = "/out/song.mid";
    summary.durationSeconds = 31.04;
    summary.stage = "Chamber";

    EXPECT_EQ (GenerationSummaryDialog::buildDetailsText (summary),
               "Audio: song_master.wav\nMIDI: song.mid\nArrangement length: 31.0s\nStage: Chamber\n"
               "\nRecent Files updated. Full details are shown in the Last Generation banner.");

    // The mix file runs on past the arrangement's end: each length says which it is.
    summary.mixSeconds = 33.06;
    EXPECT_EQ (GenerationSummaryDialog::buildDetailsText (summary),
               "Audio: song_master.wav\nMIDI: song.mid\nArrangement length: 31.0s\n"
               "Mix file length: 33.1s (with the last notes' release)\nStage: Chamber\n"
               "\nRecent Files updated. Full details are shown in the Last Generation banner.");

    EXPECT_EQ (GenerationSummaryDialog::buildDetailsText ({}),
               "\nRecent Files updated. Full details are shown in the Last Generation banner.");
}

// Under a window manager the display maps the dialog at what it was when the manager took it on:
// shown at the framework's first size in the screen's corner, a loaded machine could keep that
// size, the Close button cut off.
TEST_F (GenerationSummaryDialogTest, ItFirstShowsAtItsOwnPlaceAndSize)
{
    testsupport::FirstShowings showings;
    ASSERT_TRUE (showings.isAvailable());

    auto dialog = std::make_unique<GenerationSummaryDialog> (GenerationSummary {}, nullptr);
    ASSERT_NE (dialog->getPeer(), nullptr);
    const auto window = (unsigned long) (juce::pointer_sized_uint) dialog->getPeer()->getNativeHandle();
    std::optional<juce::Rectangle<int>> first;
    ASSERT_TRUE (testsupport::runUntil ([&] { return (first = showings.of (window)).has_value(); }));

    const auto asked = toolWindowBounds (displayUserAreaFor (dialog.get()), {}, 520, 270, true);
    EXPECT_EQ (first->toString(),
               juce::Desktop::getInstance().getDisplays().logicalToPhysical (asked).toString());
}

TEST_F (GenerationSummaryDialogTest, ShowsCentredAndClosesFromItsButtonsAndKeys)
{
    GenerationSummary summary;
    summary.midiPath = make ("song.mid").getFullPathName();
    summary.durationSeconds = 12.0;

    auto dialog = std::make_unique<GenerationSummaryDialog> (summary, nullptr);
    EXPECT_TRUE (dialog->isVisible());
    EXPECT_EQ (dialog->getName(), "Generation Summary");
    EXPECT_EQ (dialog->getContent().getBounds().getWidth(), 520);
    EXPECT_EQ (dialog->getContent().getBounds().getHeight(), 270);
    EXPECT_TRUE (displayUserAreaFor (dialog.get()).contains (dialog->getBounds()));
    testsupport::writeSnapshot (dialog->getContent(), "GenerationSummaryDialog");

    dialog->getContent().clickButton ("Close");
    EXPECT_TRUE (testsupport::runUntil ([&] { return ! dialog->isVisible(); }));

    // Escape and Return close it too, typed into it once a click on its text has given it the keyboard.
    for (const auto key : { juce::KeyPress::escapeKey, juce::KeyPress::returnKey })
    {
        dialog->setVisible (true);
        testsupport::UserInput::click (dialog->getContent(), { 20, 20 });
        testsupport::UserInput::press (dialog->getContent(), juce::KeyPress (key));
        EXPECT_TRUE (testsupport::runUntil ([&] { return ! dialog->isVisible(); })) << key;
    }
}
