/*
 * Checks the roll's toolbar: the track selector's entries, the focus text, the buttons and the
 * layout at several widths. The selector tests first shape the project's mixer into two MIDI
 * tracks and an audio track, then have the roll take up the tracks and rebuild its selector. The
 * entries are flattened to strings so that one comparison covers their order, labels and ids. An
 * entry's id is the track index plus 2, and id 1 is the overlay, which the roll reports as active
 * track -1.
 */
#include "ui/pianoroll/PianoRollTestSupport.h"

#include "support/UserInput.h"

using rolltest::RollTest;
namespace IDs = Project::IDs;

namespace
{
/** The selector's entries as text: "label (id)", "---" for a separator, "# heading". */
juce::StringArray selectorEntries (juce::ComboBox& box)
{
    juce::StringArray entries;
    // The iterator stays on the top level and doesn't enter submenus.
    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu()); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            entries.add ("---");
        else if (item.isSectionHeader)
            entries.add ("# " + item.text);
        else
            entries.add (item.text + " (" + juce::String (item.itemID) + ")");
    }
    return entries;
}

juce::ValueTree trackNode (Project::ProjectState& project, int index)
{
    // A track without an index reads as -1 and so can't match a real one; when nothing matches,
    // the caller gets an invalid tree.
    for (const auto& t : project.getTree().getChildWithName (IDs::MIXER))
        if (t.hasType (IDs::TRACK) && (int) t.getProperty (IDs::index, -1) == index)
            return t;
    return {};
}

/** Two unnamed MIDI tracks and, as track 2, an audio track. */
void addAudioTrack (Project::ProjectState& project, const juce::String& name, const juce::String& clipPath = {})
{
    auto mixer = project.getTree().getChildWithName (IDs::MIXER);
    // Looks the node up afresh after each removal, since removing children while iterating over
    // them would upset the iteration. It ends when no track with index 3 is left.
    for (auto extra = trackNode (project, 3); extra.isValid(); extra = trackNode (project, 3))
        mixer.removeChild (extra, nullptr);
    for (int i = 0; i < 2; ++i)
        if (! trackNode (project, i).isValid())
            project.getTracks().getOrCreateTrack (i);
    auto audio = project.getTracks().getOrCreateTrack (2);
    audio.setProperty (IDs::trackType, "audio", nullptr);
    audio.setProperty (IDs::name, name, nullptr);
    if (clipPath.isNotEmpty())
    {
        juce::ValueTree clips (IDs::AUDIO_CLIPS), clip (IDs::AUDIO_CLIP);
        clip.setProperty (IDs::path, clipPath, nullptr);
        // The clip list is filled before it is attached, so a listener on the project sees it
        // arrive complete.
        clips.appendChild (clip, nullptr);
        audio.appendChild (clips, nullptr);
    }
    // Blank names make the selector fall back to "Track 1" and "Track 2"; a named track reads "1.
    // Keys" instead.
    for (int i = 0; i < 2; ++i)
        trackNode (project, i).setProperty (IDs::name, "", nullptr);
}
} // namespace

TEST_F (RollTest, TheSelectorListsMidiTracksThenStemsThenTheOverlay)
{
    struct Case
    {
        const char* name;
        const char* clipPath;
        const char* audioLabel;
    };
    // The first case is a stem with no clip at all, the second has "stem" only in its clip's path,
    // and the third has it in neither and is listed as plain audio. Track index 2 shows as number
    // 3 with id 4.
    const Case cases[] = { { "Vocal stem", "", "[STEM] 3. Vocal stem (4)" },
                           { "Vox", "/tmp/renders/neural_stem_vox.wav", "[STEM] 3. Vox (4)" },
                           { "Guitar", "/tmp/guitar.wav", "[AUD] 3. Guitar (4)" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Declared before the view, so it outlives it; a new pair for each case keeps one case's
        // tracks out of the next.
        Project::ProjectState fresh;
        PianoRollComponent view (engine);
        view.setSize (1100, 600);
        addAudioTrack (fresh, c.name, c.clipPath);
        view.setProjectState (&fresh);
        view.initialiseTracks (3);
        view.rebuildTrackSelector();
        EXPECT_EQ (selectorEntries (view.getTrackSelector()),
                   (juce::StringArray { "Track 1 (2)", "Track 2 (3)", "---", "# Audio / Stems", c.audioLabel, "---",
                                        "All Tracks (Overlay) (1)" }));
        view.setProjectState (nullptr);
    }
}

TEST_F (RollTest, RenamingATrackRebuildsTheSelectorAndTheSameNamesLeaveIt)
{
    addAudioTrack (project, "Vocal stem");
    roll.initialiseTracks (3);
    roll.rebuildTrackSelector();
    auto* menuBefore = roll.getTrackSelector().getRootMenu();
    const auto before = selectorEntries (roll.getTrackSelector());

    // A ValueTree sends no change message when a property is set to the value it already holds.
    trackNode (project, 2).setProperty (IDs::name, "Vocal stem", nullptr); // unchanged
    roll.flushPendingRebuild();
    EXPECT_EQ (selectorEntries (roll.getTrackSelector()), before);
    EXPECT_EQ (roll.getTrackSelector().getRootMenu(), menuBefore);

    trackNode (project, 0).setProperty (IDs::name, "Keys", nullptr);
    // A rename reaches the selector through the same pending rebuild as note changes, so it has to
    // be flushed before the entries are read.
    roll.flushPendingRebuild();
    EXPECT_EQ (selectorEntries (roll.getTrackSelector())[0], "1. Keys (2)");
}

TEST_F (RollTest, TheOverlayDisablesGhostAndNamesItselfInTheHeader)
{
    addAudioTrack (project, "Vocal stem");
    roll.initialiseTracks (3);
    roll.rebuildTrackSelector();
    EXPECT_EQ (roll.getFocusText(), "Track Focus - Ghost ON");
    EXPECT_TRUE (roll.getGhostButton().isEnabled());

    // The user picks the overlay from the selector.
    roll.getTrackSelector().setSelectedId (1, juce::sendNotificationSync);
    // Id 1 is the overlay and stands for no single track, hence -1; below, id 3 gives track index
    // 3 - 2 = 1.
    EXPECT_EQ (roll.getActiveTrack(), -1);
    EXPECT_FALSE (roll.getGhostButton().isEnabled());
    EXPECT_EQ (roll.getFocusText(), "Overlay: All Tracks");
    EXPECT_EQ (roll.getGhostButton().findColour (juce::TextButton::textColourOffId), juce::Colour (0xff686874));
    EXPECT_TRUE (recorder.calls.contains ("track -1"));

    roll.getTrackSelector().setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (roll.getActiveTrack(), 1);
    EXPECT_TRUE (roll.getGhostButton().isEnabled());

    const auto shot = testsupport::writeSnapshot (roll, "pianoroll_toolbar_track2");
    EXPECT_TRUE (shot.existsAsFile());
}

TEST_F (RollTest, ToolbarButtonsClickedOnScreenChangeTheRoll)
{
    // The clicks go to a roll that is on the desktop. The checks in this test are all EXPECTs,
    // which carry on after a failure, so the removal at the end is still reached.
    testsupport::UserInput::showOnDesktop (roll);

    testsupport::UserInput::click (roll.getGhostButton());
    EXPECT_FALSE (roll.areGhostNotesEnabled());
    EXPECT_EQ (roll.getFocusText(), "Track Focus - Solo");

    testsupport::UserInput::click (roll.getFollowButton());
    EXPECT_FALSE (roll.isFollowingPlayhead());

    // Read before the pads button and the drum lanes are switched on, to show that neither changes
    // the zoom.
    const float zoom = roll.getHorizontalZoom();
    testsupport::UserInput::click (roll.getPadsButton());
    EXPECT_TRUE (roll.isPadDeckButtonOn());
    roll.setDrumLanes (true);
    EXPECT_EQ (roll.getFocusText(), "Drum Focus - Solo");
    EXPECT_FLOAT_EQ (roll.getHorizontalZoom(), zoom);

    // Drum lanes are still on here, so this also shows that the docked inspector takes precedence
    // in the focus text.
    roll.setStemInspectorDocked (true);
    EXPECT_EQ (roll.getFocusText(), "Audio / Stem Inspector");
    EXPECT_FALSE (roll.getGhostButton().isVisible());
    EXPECT_TRUE (roll.getTrackSelector().isVisible());
    roll.removeFromDesktop();
}

TEST_F (RollTest, HeaderLayoutFollowsTheWidth)
{
    struct Case
    {
        int width;
        int selectorX, maxSelectorWidth;
    };
    // One roll goes through these in order, from wide to narrow and back to medium, so the last
    // case also shows that the selector returns from x 24 to x 62.
    const Case cases[] = { { 1000, 62, 200 }, { 330, 24, 84 }, { 600, 62, 150 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        roll.setSize (c.width, 400);
        const auto box = roll.getTrackSelector().getBounds();
        EXPECT_EQ (box.getX(), c.selectorX);
        EXPECT_LE (box.getWidth(), c.maxSelectorWidth);
        // With the limit above this gives a range: at width 330 the selector must be 64 to 84
        // pixels wide.
        EXPECT_GE (box.getWidth(), 64);
        // The Follow button keeps a 6 pixel margin on the right, so at width 1000 it ends at 994.
        EXPECT_EQ (roll.getFollowButton().getRight(), c.width - 6);
        // Nothing overlaps: selector, Ghost and 16 Pads stay left of the V- button.
        EXPECT_LE (roll.getPadsButton().getRight(), roll.getFitButton().getX());
    }
}
