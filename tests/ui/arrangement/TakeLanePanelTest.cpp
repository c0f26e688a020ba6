/*
 * Builds take descriptions as juce::var trees, feeds them to a TakeLanePanel and checks the rows,
 * status pill and listener calls that come back. Most tests share one fixture, whose listener
 * turns each callback into a line of text, so a whole session can be compared as one ordered list.
 * Input goes in either as simulated mouse presses, which need the window on the desktop, or as
 * direct calls on the panel, its lanes and their items. Row pointers are fetched after setTakes
 * and used until the next setTakes, which gives the panel a new set of rows. Two tests also write
 * snapshots of the panel at its docked size.
 */
#include "ui/arrangement/TakeLanePanel.h"

#include "support/TestSupport.h"
#include "support/UserInput.h"

#include <gtest/gtest.h>

using testsupport::UserInput;

namespace
{
/** A hand's press on a button, the panel's window put on the desktop at its real size first. */
void press (juce::Button& button)
{
    // The check lets press be called repeatedly: the first press shows the window, later ones find
    // it on the desktop and leave it there. A panel placed inside another component resolves to
    // that outer window.
    if (auto* top = button.getTopLevelComponent(); ! top->isOnDesktop())
        UserInput::showOnDesktop (*top);

    UserInput::click (button);
}

// The path is derived from the id, so "bass_take_2" gives "/out/bass_take_2.mid". Later tests
// expect exactly that text back from the listener and from getTakeMidiPath.
juce::var takeObject (const juce::String& id, const juce::String& track, const juce::String& variation = "original")
{
    // DynamicObject is reference counted and the returned var holds the reference, so nothing here
    // deletes it.
    auto* o = new juce::DynamicObject();
    o->setProperty ("take_id", id);
    o->setProperty ("track", track);
    o->setProperty ("seed", 11);
    o->setProperty ("variation_type", variation);
    o->setProperty ("midi_path", "/out/" + id + ".mid");
    return juce::var (o);
}

// The track given here is stored inside each take. The row's name comes from the property key in
// description instead, which is why a row keyed "bass: deep_sub" can hold takes marked "Bass".
juce::var takeList (const juce::String& track, const juce::StringArray& ids)
{
    juce::Array<juce::var> takes;

    // The array is still empty when the first id is handled, so the first take becomes "original"
    // and the later ones "rhythm".
    for (const auto& id : ids)
        takes.add (takeObject (id, track, takes.isEmpty() ? "original" : "rhythm"));

    return takes;
}

/** {"tracks": {...}} from name and take-list pairs, in order. */
juce::var description (std::initializer_list<std::pair<juce::String, juce::var>> tracks, bool wrapped = true)
{
    auto* object = new juce::DynamicObject();

    // Properties keep the order they are added in, and the tests rely on it when they read
    // getLanes()[0] as the first pair. A repeated name would overwrite the earlier value instead
    // of adding a row.
    for (const auto& [name, value] : tracks)
        object->setProperty (name, value);

    if (!wrapped)
        return juce::var (object);

    auto* root = new juce::DynamicObject();
    root->setProperty ("tracks", juce::var (object));
    return juce::var (root);
}

// Drums is present but has an empty list, so this description yields one lane, not two.
juce::var bassAndDrums()
{
    return description ({ { "Bass", takeList ("Bass", { "bass_take_1", "bass_take_2", "bass_take_3" }) },
                          { "Drums", juce::Array<juce::var>() } });
}

// Writes each callback as a word followed by its arguments, separated by spaces. Comparing the
// whole list checks the order of the calls and also that no extra call slipped in.
struct RecordingListener : TakeLanePanel::Listener
{
    void takeSelectedForComp (const juce::String& t, const juce::String& id, const juce::String& path) override
    {
        calls.add ("comp " + t + " " + id + " " + path);
    }
    void takeAuditionRequested (const juce::String& t, const juce::String& id, const juce::String&) override
    {
        calls.add ("audition " + t + " " + id);
    }
    void auditionStopRequested (const juce::String& t) override { calls.add ("stop " + t); }
    void renderCompRequested() override { calls.add ("render"); }
    void commitCompRequested() override { calls.add ("commit"); }
    void resetCompRequested() override { calls.add ("reset"); }
    void takeRated (const juce::String& t, const juce::String& id, TakeRating r) override
    {
        // The rating is logged as its integer value: 1 for liked, 0 for none and -1 for disliked.
        calls.add ("rated " + t + " " + id + " " + juce::String ((int) r));
    }
    void playFavoritesRequested() override { calls.add ("favorites"); }
    void exportCompLiveMixRequested() override { calls.add ("live mix"); }
    void exportCompMidiRequested() override { calls.add ("midi"); }
    void closeRequested() override { calls.add ("close"); }

    juce::StringArray calls;
};

/** The panel as the take lanes drawer shows it under the workspace of a 1100 by 700 window. */
struct PanelFixture : ::testing::Test
{
    PanelFixture()
    {
        panel.addListener (&listener);
        // 152 is the preferred height for three rows, and the width of 720 leaves 704 for a row
        // when no scroll bar is needed.
        panel.setBounds (0, 0, 720, 152);
    }

    juce::String status() { return panel.getStatusPill().getText(); }
    // Packed as alpha, red, green, blue, so the tests can compare it with literals such as
    // 0xff007acc.
    juce::uint32 statusColour() { return panel.getStatusPill().getColour().getARGB(); }

    TakeLanePanel panel;
    RecordingListener listener;
};
} // namespace

TEST_F (PanelFixture, TakesDescriptionsGiveOneRowPerTrackWithTakes)
{
    panel.setTakes (bassAndDrums());
    ASSERT_EQ (panel.getLaneCount(), 1);
    auto* bass = panel.getLanes()[0].get();
    EXPECT_EQ (bass->getTrackName(), "Bass");
    EXPECT_EQ (bass->getActiveTakeName(), "bass_take_1");
    EXPECT_EQ (status(), "Click any take to comp live, Like favorites, then Save Comp.");
    EXPECT_EQ (statusColour(), 0xffa6a6b2);
    EXPECT_TRUE (panel.getLanesViewport().isVisible());
    EXPECT_FALSE (panel.getEmptyHintLabel().isVisible());
    EXPECT_EQ (bass->getBounds(), juce::Rectangle<int> (0, 0, 704, 34));

    // The track arrays may stand in the description itself; other values are skipped.
    panel.setTakes (description ({ { "Keys", takeList ("Keys", { "k1", "k2" }) },
                                   { "bpm", juce::var (90) },
                                   { "Lead", takeList ("Lead", { "l1" }) } },
                                 false));
    ASSERT_EQ (panel.getLaneCount(), 2);
    EXPECT_EQ (panel.getLanes()[1]->getTrackName(), "Lead");

    // Two kinds of empty input give two different messages: a value that is no object, and a
    // proper description whose tracks hold no takes. Both follow a filled panel, so they also show
    // that the old rows go away.
    const std::pair<juce::var, const char*> empties[] = {
        { juce::var ("not an object"), "Click any take to comp live." },
        { description ({ { "Drums", juce::Array<juce::var>() } }), "No takes available yet. Generate with Takes > 1." },
    };

    for (const auto& [value, expected] : empties)
    {
        SCOPED_TRACE (expected);
        panel.setTakes (value);
        EXPECT_EQ (panel.getLaneCount(), 0);
        EXPECT_EQ (status(), expected);
        EXPECT_TRUE (panel.getEmptyHintLabel().isVisible());
        EXPECT_FALSE (panel.getLanesViewport().isVisible());
    }
}

TEST_F (PanelFixture, PreferredHeightFollowsTheRows)
{
    // With no rows the height is a fixed 100, which does not follow the sum used for filled
    // panels.
    EXPECT_EQ (panel.getPreferredHeight(), 100);

    // The height is 50 plus 34 for each row: one row gives 84 and three give 152. Twelve rows
    // would need 458, so the expected 340 is the upper limit.
    for (const auto& [rows, height] : { std::pair<int, int> { 1, 84 }, { 3, 152 }, { 12, 340 } })
    {
        SCOPED_TRACE (rows);
        auto* tracks = new juce::DynamicObject();

        // Each row needs its own name, because setting the same property twice would leave one
        // row.
        for (int i = 0; i < rows; ++i)
            tracks->setProperty ("Track " + juce::String (i), takeList ("t", { "a", "b" }));

        auto* root = new juce::DynamicObject();
        root->setProperty ("tracks", juce::var (tracks));
        panel.setTakes (juce::var (root));
        EXPECT_EQ (panel.getPreferredHeight(), height);
    }

    // Twelve rows overflow the drawer: the rows leave room for the scroll bar.
    EXPECT_EQ (panel.getLanes()[0]->getWidth(), 704 - 10);
}

TEST_F (PanelFixture, CompClicksRatingsAndAuditionsBecomeStatusAndListenerCalls)
{
    // A parent component does not own its children in JUCE, so top can be destroyed at the end of
    // the test while the panel lives on in the fixture.
    juce::Component top;
    top.setSize (panel.getWidth(), panel.getHeight());
    top.addAndMakeVisible (panel);
    UserInput::showOnDesktop (top);

    // The raw key "bass: deep_sub" shows both forms of a name: the status reads "Bass - Deep Sub",
    // while the listener and the tooltip get the key unchanged.
    panel.setTakes (description ({ { "bass: deep_sub", takeList ("Bass", { "bass_take_1", "bass_take_2", "bass_take_3" }) },
                                   { "Drums", takeList ("Drums", { "drums_take_1", "drums_take_2" }) } }));
    auto* bass = panel.getLanes()[0].get();
    auto* drums = panel.getLanes()[1].get();
    auto& second = *bass->getItems()[1];

    // The point lies 20 pixels right of the audition button at half height, so it lands on the
    // body of the take and selects it for the comp instead of starting an audition.
    UserInput::click (second, { second.getAuditionButton().getRight() + 20, second.getHeight() / 2 });
    EXPECT_EQ (status(), "Comp: Bass - Deep Sub -> Take 2");
    EXPECT_EQ (statusColour(), 0xff007acc);
    EXPECT_EQ (listener.calls, juce::StringArray ("comp bass: deep_sub bass_take_2 /out/bass_take_2.mid"));

    UserInput::click (second.getLikeButton());
    EXPECT_EQ (status(), "Liked Bass - Deep Sub Take 2.");
    EXPECT_EQ (bass->getTooltip(), "bass: deep_sub | 3 takes | Active: Take 2 | 1 Liked");
    // A second press on the same button takes the rating back, and the listener hears of it as a
    // rating of 0.
    UserInput::click (second.getLikeButton());
    EXPECT_EQ (status(), "Cleared rating for Bass - Deep Sub Take 2.");
    EXPECT_EQ (second.getRating(), TakeRating::none);
    // Rating a take does not select it: take 3 gets a "rated" line in the log below but no "comp"
    // line.
    press (bass->getItems()[2]->getDislikeButton());
    EXPECT_EQ (status(), "Disliked Bass - Deep Sub Take 3.");
    EXPECT_EQ (statusColour(), 0xffb33a46);

    // Auditioning on one row clears the other row's marks; a comp click does not.
    press (drums->getItems()[1]->getAuditionButton());
    EXPECT_TRUE (drums->getItems()[1]->isAuditioningTake());
    UserInput::click (*bass->getItems()[0], { 40, 14 });
    EXPECT_TRUE (drums->getItems()[1]->isAuditioningTake());
    press (bass->getItems()[0]->getAuditionButton());
    EXPECT_FALSE (drums->getItems()[1]->isAuditioningTake());
    EXPECT_EQ (drums->getAuditionedTakeName(), "");
    // Pressing the button of the take already being auditioned ends the audition, which gives the
    // final "stop" call.
    press (bass->getItems()[0]->getAuditionButton());

    testsupport::writeSnapshot (top, "TakeLanePanel_720x152_after_comping");

    // When the audition moves from Drums to the bass row, no "stop Drums" is sent. The new
    // "audition" call is the sole notice, so a listener has to treat it as replacing the earlier
    // one.
    EXPECT_EQ (listener.calls,
               juce::StringArray ({ "comp bass: deep_sub bass_take_2 /out/bass_take_2.mid",
                                    "rated bass: deep_sub bass_take_2 1",
                                    "rated bass: deep_sub bass_take_2 0",
                                    "rated bass: deep_sub bass_take_3 -1",
                                    "audition Drums drums_take_2",
                                    "comp bass: deep_sub bass_take_1 /out/bass_take_1.mid",
                                    "audition bass: deep_sub bass_take_1",
                                    "stop bass: deep_sub" }));
    // Drums still has its first take although its second was auditioned, so auditioning leaves the
    // comp selection alone.
    EXPECT_EQ (panel.getCompSelection(),
               (std::map<juce::String, juce::String> { { "Drums", "drums_take_1" }, { "bass: deep_sub", "bass_take_1" } }));
}

TEST_F (PanelFixture, HeaderButtonsPickResetAndClose)
{
    panel.pickFavorites();
    EXPECT_EQ (status(), "No takes loaded to pick favorites from.");
    EXPECT_TRUE (listener.calls.isEmpty());

    panel.setTakes (description ({ { "Bass", takeList ("Bass", { "b1", "b2", "b3" }) },
                                   { "Keys", takeList ("Keys", { "k1", "k2", "k3" }) } }));
    auto* bass = panel.getLanes()[0].get();
    auto* keys = panel.getLanes()[1].get();

    // The ratings set up two outcomes. Every Bass take is disliked, so the pick falls back to b1
    // even though b3 is active. In Keys the liked k3 wins over the unrated k2. Setting ratings and
    // active takes on the rows themselves adds nothing to the listener's log.
    for (const auto& item : bass->getItems())
        item->setRating (TakeRating::disliked);

    keys->getItems()[0]->setRating (TakeRating::disliked);
    keys->getItems()[2]->setRating (TakeRating::liked);
    bass->setActiveTake ("b3");

    press (panel.getPickFavoritesButton());
    EXPECT_EQ (bass->getActiveTakeName(), "b1");
    EXPECT_EQ (keys->getActiveTakeName(), "k3");
    EXPECT_EQ (status(), "Picked favorites across 2 tracks.");
    EXPECT_EQ (statusColour(), 0xff1f9d6a);

    // Without the like, k1 is disliked and k2 and k3 are unrated, so the first take that is not
    // disliked is picked. The previously active k3 gets no preference.
    keys->getItems()[2]->setRating (TakeRating::none);
    panel.pickFavorites();
    EXPECT_EQ (keys->getActiveTakeName(), "k2");

    // Reset ignores ratings: Keys returns to k1 although that take is disliked.
    press (panel.getResetButton());
    EXPECT_EQ (keys->getActiveTakeName(), "k1");
    EXPECT_EQ (status(), "Reset comp selections to Take 1.");
    EXPECT_EQ (statusColour(), 0xffffc107);

    // Closing just notifies the listener; the panel keeps working, as the next setTakes shows.
    press (panel.getCloseButton());
    EXPECT_EQ (listener.calls, juce::StringArray ({ "favorites", "favorites", "reset", "close" }));

    // With one lane the count still reads "tracks".
    panel.setTakes (description ({ { "Bass", takeList ("Bass", { "b1", "b2" }) } }));
    for (const auto& item : panel.getLanes()[0]->getItems())
        item->setRating (TakeRating::disliked);
    panel.pickFavorites();
    EXPECT_EQ (status(), "Picked favorites across 1 tracks.");
    EXPECT_EQ (panel.getLanes()[0]->getActiveTakeName(), "b1");
}

TEST_F (PanelFixture, SaveCompItemsSayWhatTheyDoAndAskTheListener)
{
    panel.setTakes (bassAndDrums());

    struct Case
    {
        int id;
        const char* status;
        juce::uint32 colour;
        const char* call;
    };
    const Case cases[] = {
        { 1, "Exporting Master WAV (backend render)...", 0xffffc107, "render" },
        { 2, "Exporting Live Mix WAV...", 0xff007acc, "live mix" },
        { 3, "Exporting Comped MIDI (.mid)...", 0xff007acc, "midi" },
        { 4, "Saving Project (.hxv)...", 0xff1f9d6a, "commit" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        listener.calls.clear();
        // The menu's result is handed over directly, so no popup has to open for these cases.
        panel.handleSaveCompMenuResult (c.id);
        EXPECT_EQ (status(), c.status);
        EXPECT_EQ (statusColour(), c.colour);
        EXPECT_EQ (listener.calls, juce::StringArray (c.call));
    }

    listener.calls.clear();
    // JUCE reports 0 when a menu is dismissed without a choice. That must not call the listener,
    // and the status keeps the text left by item 4.
    panel.handleSaveCompMenuResult (0);
    EXPECT_TRUE (listener.calls.isEmpty());
    EXPECT_EQ (status(), "Saving Project (.hxv)...");
}

TEST_F (PanelFixture, TheSaveCompMenuResultIsDroppedOnceThePanelIsGone)
{
    // Uses a panel of its own instead of the fixture's, because it has to be destroyed while its
    // menu is still open.
    auto owned = std::make_unique<TakeLanePanel>();
    owned->setBounds (0, 0, 720, 152);
    juce::Component top;
    top.setSize (720, 152);
    top.addAndMakeVisible (*owned);
    UserInput::showOnDesktop (top);

    owned->showSaveCompMenu();
    // The menu has to be seen open before the panel is destroyed, otherwise the test would not
    // reach the case it is about.
    ASSERT_TRUE (testsupport::runUntil ([] { return ! UserInput::openMenuWindows().empty(); }));
    owned.reset();
    juce::PopupMenu::dismissAllActiveMenus();
    // Waits until the menu windows are gone, so that the dismissal is worked through with the
    // panel already destroyed. Getting past this point without a crash is the result.
    ASSERT_TRUE (testsupport::runUntil ([] { return UserInput::openMenuWindows().empty(); }));
    SUCCEED();
}

TEST_F (PanelFixture, TracksAndTakesAreFoundByLooseNames)
{
    panel.setTakes (description ({ { "Bass", takeList ("Bass", { "bass_take_1", "bass_take_2" }) },
                                   { "Keys: Rhodes", takeList ("Keys", { "k1", "k2" }) } }));
    auto* bass = panel.getLanes()[0].get();
    auto* keys = panel.getLanes()[1].get();

    // Case and outer spaces do not matter, and the part before a colon is enough: "Bass: Deep Sub"
    // finds "Bass", and "keys" finds "Keys: Rhodes". An empty or unknown name gives a null
    // pointer.
    const std::pair<const char*, TrackTakeLaneContainer*> lookups[] = {
        { "Bass", bass }, { " bass ", bass }, { "Bass: Deep Sub", bass }, { "keys", keys }, { "", nullptr }, { "Drums", nullptr },
    };

    for (const auto& [name, lane] : lookups)
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (panel.findTrackLane (name), lane);
    }

    panel.setActiveTake ("bass", "2");
    EXPECT_EQ (bass->getActiveTakeName(), "bass_take_2");
    // A take that cannot be found leaves the active one as it was.
    panel.setActiveTake ("bass", "9");
    EXPECT_EQ (bass->getActiveTakeName(), "bass_take_2");
    // The rating comes in as a plain number, and 3, above the value of liked, still ends up as
    // liked.
    panel.setTakeRating ("Bass", "take_1", 3);
    EXPECT_EQ (bass->getItems()[0]->getRating(), TakeRating::liked);
    EXPECT_EQ (panel.getTakeMidiPath ("Bass", "1"), "/out/bass_take_1.mid");
    EXPECT_EQ (panel.getTakeMidiPath ("Drums", "1"), "");

    panel.confirmTakeSelection ("Bass", "bass_take_1");
    EXPECT_EQ (bass->getActiveTakeName(), "bass_take_1");
    EXPECT_EQ (status(), "Confirmed Bass: Take 1");
    EXPECT_EQ (statusColour(), 0xff4caf50);
    // There is no Drums row here, yet the confirmation is still shown. The track name is tidied to
    // "Drums Main", while "alt" stays as given.
    panel.confirmTakeSelection ("drums_main", "alt");
    EXPECT_EQ (status(), "Confirmed Drums Main: alt");
    EXPECT_TRUE (listener.calls.isEmpty());

    // Two rows under one base key: a loose name finds neither.
    panel.setTakes (description ({ { "bass_take_1", takeList ("Bass", { "a", "b" }) },
                                   { "Bass", takeList ("Bass", { "c", "d" }) } }));
    // "BASS: sub" matches neither name in full and its base fits both rows, so the result is null.
    // "bass" equals the second row's name apart from case, and that match wins despite the shared
    // base.
    EXPECT_EQ (panel.findTrackLane ("BASS: sub"), nullptr);
    EXPECT_EQ (panel.findTrackLane ("bass"), panel.getLanes()[1].get());
}

TEST_F (PanelFixture, TheHeaderGivesWayWhenNarrow)
{
    // The header is laid out from the right with 8 pixel gaps: the close button ends at 712 of
    // 720, and the pill ends at 384, just before the favorites button at 392.
    EXPECT_EQ (panel.getCloseButton().getBounds(), juce::Rectangle<int> (684, 4, 28, 24));
    EXPECT_EQ (panel.getPickFavoritesButton().getBounds(), juce::Rectangle<int> (392, 4, 108, 24));
    EXPECT_EQ (panel.getStatusPill().getBounds(), juce::Rectangle<int> (96, 4, 288, 24));
    EXPECT_EQ (panel.getPickFavoritesButton().getProperties()["fontSize"], juce::var (11.5));

    panel.setSize (450, 152);
    EXPECT_TRUE (panel.getStatusPill().getBounds().isEmpty());

    // A pill below 44 px draws nothing.
    TakeLanePanel::StatusPill pill;
    pill.setStatus ("Comp: Bass -> Take 2", juce::Colour (0xff007acc));
    pill.setBounds (0, 0, 43, 24);
    // The pill is one pixel too narrow here. A fully transparent pixel near its left end at mid
    // height shows that no background was drawn, while the tooltip still carries the text.
    const auto image = pill.createComponentSnapshot (pill.getLocalBounds());
    EXPECT_EQ (image.getPixelAt (7, 12).getAlpha(), 0);
    EXPECT_EQ (pill.getTooltip(), "Comp: Bass -> Take 2");
}

TEST_F (PanelFixture, PaintsAtItsDockedSize)
{
    testsupport::writeSnapshot (panel, "TakeLanePanel_720x152_empty");

    auto takes = takeList ("Bass", { "bass_take_1", "bass_take_2", "bass_take_3" });
    panel.setTakes (description ({ { "Bass", takes },
                                   { "Keys: Rhodes", takeList ("Keys", { "keys_take_1", "keys_take_2", "keys_take_3" }) },
                                   { "Lead Synth", takeList ("Lead", { "lead_take_1", "lead_take_2", "lead_take_3" }) } }));
    // Each row gets a different state, so one picture covers them all: an active and liked take in
    // Bass, a disliked one in Keys and an audition in Lead Synth.
    panel.getLanes()[0]->setActiveTake ("2");
    panel.getLanes()[0]->getItems()[1]->setRating (TakeRating::liked);
    panel.getLanes()[1]->getItems()[2]->setRating (TakeRating::disliked);
    panel.getLanes()[2]->getItems()[1]->setAuditioning (true);
    testsupport::writeSnapshot (panel, "TakeLanePanel_720x152_three_tracks");
}
