/*
 * Gives the header tests a fixture that creates headers on their own track nodes, a listener that
 * turns callbacks into text, and helpers to click buttons and read menus. makeHeader builds a
 * node, hands it to a new header and attaches the one listener, so calls from every header of a
 * test end up in a single list in order of arrival. The fixture owns look and feel, nodes and
 * headers, and its destructor takes them down in a fixed order.
 */
#pragma once

#include "app/AppLookAndFeel.h"
#include "project/Identifiers.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/arrangement/TrackHeaderComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace headertest
{
namespace IDs = Project::IDs;

/** A hand's click on a button, the header's window put on the desktop at its real size first:
    what the click does is done once the hand's click has been read. */
inline void click (juce::Button& button)
{
    // A header without a parent is its own top-level component. It is shown on the first click and
    // left there for later ones.
    if (auto* top = button.getTopLevelComponent(); ! top->isOnDesktop())
        testsupport::UserInput::showOnDesktop (*top);

    testsupport::UserInput::click (button);
}

/** Everything the header told its listener, as "call:argument" texts in order. */
struct RecordingListener : UI::TrackHeaderComponent::Listener
{
    std::vector<juce::String> calls;
    void add (const juce::String& text) { calls.push_back (text); }

    void headerClicked (UI::TrackHeaderComponent*) override { add ("clicked"); }
    // Flags are written as 0 or 1, so expanding gives "expand:1".
    void expandToggled (UI::TrackHeaderComponent*, bool e) override { add ("expand:" + juce::String ((int) e)); }
    void recordArmToggled (UI::TrackHeaderComponent*, bool a) override { add ("arm:" + juce::String ((int) a)); }
    void overdubToggled (UI::TrackHeaderComponent*, bool o) override { add ("overdub:" + juce::String ((int) o)); }
    void muteToggled (UI::TrackHeaderComponent*, bool m) override { add ("mute:" + juce::String ((int) m)); }
    void nameEdited (UI::TrackHeaderComponent*, const juce::String& n) override { add ("name:" + n); }
    void deleteRequested (UI::TrackHeaderComponent*) override { add ("delete"); }
    void instrumentSelected (UI::TrackHeaderComponent*, const juce::String& id) override { add ("instrument:" + id); }
    void loadSoundFontRequested (UI::TrackHeaderComponent*) override { add ("sf2"); }
    void moveRequested (UI::TrackHeaderComponent*, int d) override { add ("move:" + juce::String (d)); }
    // The text includes alpha: opaque red 0xfff44336 becomes "colour:FFF44336".
    void colourChosen (UI::TrackHeaderComponent*, juce::Colour c) override { add ("colour:" + c.toDisplayString (true)); }
    void inputMonitorModeChanged (UI::TrackHeaderComponent*, int m) override { add ("monitor:" + juce::String (m)); }
    void inputChannelChanged (UI::TrackHeaderComponent*, int c, bool s, bool r) override
    {
        // Channel, stereo and retry in that order: choosing the pair from channel 0 gives
        // "input:0,1,0".
        add ("input:" + juce::String (c) + "," + juce::String ((int) s) + "," + juce::String ((int) r));
    }
    void takeChipClicked (UI::TrackHeaderComponent*, int t) override { add ("take:" + juce::String (t)); }
};

/** A header at the arrangement's real size (150 x 92) with a track node of its own. */
class HeaderFixture : public ::testing::Test
{
protected:
    HeaderFixture() { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }
    ~HeaderFixture() override
    {
        // Headers go before the default look and feel is reset, and the reset comes before the
        // member it points to is destroyed.
        headers.clear();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    UI::TrackHeaderComponent& makeHeader (bool audio, int index = 0, int width = 150, int height = 92)
    {
        juce::ValueTree track (IDs::TRACK);
        track.setProperty (IDs::name, "Track " + juce::String (index + 1), nullptr);
        if (audio)
            track.setProperty (IDs::trackType, "audio", nullptr);
        tracks.push_back (track);
        // Headers are held by pointer, so references returned earlier stay valid when the vector
        // grows.
        headers.push_back (std::make_unique<UI::TrackHeaderComponent> (index));
        auto& header = *headers.back();
        header.setBounds (0, 0, width, height);
        header.userKitFolder = kitFolder.getChildFile ("UserKits"); // never the user's own kits
        header.setTrackTree (track);
        // Added after the node is loaded, so the call list starts with what the test itself
        // causes.
        header.addListener (&listener);
        return header;
    }

    static std::vector<int> itemIds (juce::ComboBox& box)
    {
        std::vector<int> ids;
        // Submenus are included; entries with id 0, such as separators, can't be chosen and are
        // skipped.
        for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu(), true); it.next();)
            if (it.getItem().itemID != 0)
                ids.push_back (it.getItem().itemID);
        return ids;
    }

    static const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, int id)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().itemID == id)
                return &it.getItem();
        return nullptr;
    }

    static juce::StringArray texts (const juce::PopupMenu& menu, bool recurse = true)
    {
        juce::StringArray result;
        for (juce::PopupMenu::MenuItemIterator it (menu, recurse); it.next();)
            if (! it.getItem().isSeparator)
                result.add (it.getItem().text);
        return result;
    }

    AppLookAndFeel lookAndFeel;
    testsupport::TempFolder kitFolder;
    RecordingListener listener;
    std::vector<juce::ValueTree> tracks;
    std::vector<std::unique_ptr<UI::TrackHeaderComponent>> headers;
};
} // namespace headertest
