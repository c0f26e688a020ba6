#include "ui/pianoroll/PianoRollTestSupport.h"

#include "ui/pianoroll/PianoRollKeys.h"

// What the roll draws over and beside its notes: velocity tails, the box of a key being recorded,
// loop brackets and the hover box. Pixels are read from a snapshot of the real component.
using rolltest::RollTest;
namespace IDs = Project::IDs;

namespace
{
juce::Image snapshotOf (juce::Component& c) { return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f); }

/** The row colour of an empty key row, white or black key. */
juce::Colour emptyRow (int key)
{
    const auto white = juce::Colour (0xff252526);
    return UI::PianoRollKeys::isBlackKey (key) ? white.darker (0.1f) : white;
}

bool sameColour (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

juce::String describe (juce::Colour c) { return c.toDisplayString (false); }
} // namespace

TEST_F (RollTest, LouderNotesTrailATailThatSelectionAndSilenceDoNotHave)
{
    // A beat of 50 px: the note ends at x 210, and a tail of velocity / 127 tenths of a second is at
    // most 10 px long. The pixel 3 px past the end lies off every grid line.
    struct Case
    {
        int velocity;
        bool selected;
        bool tail;
    };

    for (const auto c : { Case { 127, false, true }, Case { 64, false, true }, Case { 127, true, false }, Case { 1, false, false } })
    {
        SCOPED_TRACE (juce::String (c.velocity) + (c.selected ? " selected" : ""));
        notesNode().removeAllChildren (nullptr);
        roll.flushPendingRebuild();
        addNote (60, 2.0, 1.0, 0, c.velocity);
        const float right = xForBeat (3.0), y = yForKey (60);

        if (c.selected)
            click ({ xForBeat (2.3), y });
        ASSERT_EQ (roll.getSelection().size(), c.selected ? 1 : 0);

        const auto image = snapshotOf (roll);
        const auto pastEnd = image.getPixelAt ((int) right + 3, (int) y);
        EXPECT_EQ (! sameColour (pastEnd, emptyRow (60)), c.tail) << describe (pastEnd);

        // The tail fades out: brighter near the note than near its end, and nothing past it.
        if (c.tail && c.velocity == 127)
        {
            const auto near = image.getPixelAt ((int) right + 1, (int) y), far = image.getPixelAt ((int) right + 8, (int) y);
            EXPECT_GT (near.getRed(), far.getRed());
            EXPECT_TRUE (sameColour (image.getPixelAt ((int) right + 11, (int) y), emptyRow (60)));
        }
    }
}

TEST_F (RollTest, AKeyBeingRecordedShowsAGrowingBoxUntilItIsWritten)
{
    engine.prepareToPlay (512, 48000.0);
    auto& tracks = engine.getAudioTrackEngine();
    tracks.setTrackArmed (tracks.addTrack ("Vox", 0), true);
    const auto folder = juce::File::createTempFile ("takes");
    folder.createDirectory();
    ASSERT_TRUE (engine.getPlayback().startRecording (folder.getFullPathName()));
    engine.getPlayback().pause(); // recording, the transport standing at 0
    roll.setActiveTrack (0);

    // Held with the transport stopped, the key's length grows with the clock: two beats a second.
    const float inside = xForBeat (0.6), y = yForKey (64);
    ASSERT_TRUE (sameColour (snapshotOf (roll).getPixelAt ((int) inside, (int) y), emptyRow (64)));
    press ({ 20.0f, y });
    ASSERT_TRUE (roll.isKeyRecordPending());
    ASSERT_TRUE (testsupport::runUntil ([&] { return roll.getKeyRecordLength() > 1.0; }, 20000));

    const auto held = snapshotOf (roll).getPixelAt ((int) inside, (int) y);
    EXPECT_GT (held.getRed(), emptyRow (64).getRed() + 0x40) << describe (held);
    EXPECT_GT (held.getRed(), held.getBlue() + 0x40) << describe (held);
    EXPECT_TRUE (notesNode().getNumChildren() == 0) << "nothing is written while the key is held";

    release ({ 20.0f, y });
    EXPECT_FALSE (roll.isKeyRecordPending());
    ASSERT_EQ (notesNode().getNumChildren(), 1);
    EXPECT_GT ((double) notesNode().getChild (0).getProperty (IDs::l), 1.0);

    engine.getPlayback().stopRecording (false);
    folder.deleteRecursively();
}

TEST_F (RollTest, LoopBracketsMarkBothEndsOfTheLoopOverTheRuler)
{
    // Seconds 1..3 lie at x 160..360; the brackets open inwards from the top of the ruler band.
    roll.setLoopRange (1.0, 3.0);
    auto image = snapshotOf (roll);
    const auto isCyan = [] (juce::Colour c) { return c.getBlue() > 0x90 && c.getGreen() > 0x90 && c.getRed() < 0x60; };

    for (const auto p : { juce::Point<int> (160, 34), juce::Point<int> (163, 30), juce::Point<int> (163, 38),
                          juce::Point<int> (359, 34), juce::Point<int> (356, 30), juce::Point<int> (356, 38) })
        EXPECT_TRUE (isCyan (image.getPixelAt (p.x, p.y))) << p.toString() << " " << describe (image.getPixelAt (p.x, p.y));

    EXPECT_FALSE (isCyan (image.getPixelAt (260, 34))) << "only the ends are marked";

    roll.clearLoopRange();
    image = snapshotOf (roll);
    EXPECT_FALSE (isCyan (image.getPixelAt (160, 34)));
    EXPECT_FALSE (roll.hasLoopRange());
}

TEST_F (RollTest, TheHoverBoxNamesTheNoteAndStaysInsideTheRoll)
{
    addNote (60, 2.0, 1.0, 0, 100);
    addNote (45, 20.0, 0.5, 0, 90); // at x 1060, against the right edge

    struct Case
    {
        int key;
        double beat;
        bool drums;
        juce::String text;
    };

    for (const auto& c : { Case { 60, 2.3, false, "C4 | Vel: 100 | 1.3.000 | 500ms" },
                           Case { 45, 20.1, true, "Low Tom (Alt) (A2) | Vel: 90 | 6.1.000 | 250ms" },
                           Case { 45, 20.1, false, "A2 | Vel: 90 | 6.1.000 | 250ms" } })
    {
        SCOPED_TRACE (c.text);
        roll.setDrumLanes (c.drums);
        const juce::Point<float> at { xForBeat (c.beat), yForKey (c.key) };
        roll.mouseMove (event (at, {}));
        EXPECT_EQ (roll.getHoverText(), c.text);

        const auto box = roll.getHoverBoxBounds();
        EXPECT_EQ (box.getHeight(), 20);
        EXPECT_EQ (box.getY(), (int) (at.y - 25.0f));
        EXPECT_LE (box.getRight(), roll.getWidth() - 12) << "clear of the scroll bar";
        if (at.x + 10.0f + (float) box.getWidth() <= (float) (roll.getWidth() - 12))
            EXPECT_EQ (box.getX(), (int) (at.x + 10.0f));
        else
            EXPECT_EQ (box.getRight(), roll.getWidth() - 12 - 5);

        const auto inside = snapshotOf (roll).getPixelAt (box.getX() + 2, box.getCentreY());
        EXPECT_TRUE (sameColour (inside, juce::Colour (0xff252526))) << describe (inside);
    }

    roll.mouseExit (event ({ 5.0f, 5.0f }, {}));
    EXPECT_TRUE (roll.getHoverText().isEmpty());
    EXPECT_TRUE (roll.getHoverBoxBounds().isEmpty());
}
