#include "ui/window/BoxShowing.h"

#include "support/FirstShowings.h"
#include "support/TestSupport.h"
#include "ui/arrangement/TrackHeaderComponent.h"
#include "ui/arrangement/TrackLaneTestSupport.h"
#include "ui/browser/StudioFileAlerts.h"
#include "ui/window/UnsavedChangesPrompt.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
unsigned long handleOf (juce::Component& window)
{
    return (unsigned long) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle();
}

// The lanes' fixture makes the application's look and feel the default: it asks for boxes with a
// native title bar, which is what made the framework map them at a passing size.
class BoxShowing : public lanetest::LaneFixture
{
protected:
    void SetUp() override
    {
        owner.setBounds (200, 150, 900, 600);
        owner.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        owner.setVisible (true);

        // Shown before the rows listen, so that its showing is not taken for a box's.
        testsupport::FirstShowings ownerShowing;
        juce::Component marker;
        marker.setBounds (0, 0, 10, 10);
        marker.addToDesktop (0);
        marker.setVisible (true);
        const auto markerWindow = handleOf (marker);
        testsupport::runUntil ([&] { return ownerShowing.of (markerWindow).has_value(); });
    }

    void TearDown() override
    {
        closeBoxes();
        owner.removeFromDesktop();
    }

    static void closeBoxes()
    {
        while (auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0))
            modal->exitModalState (0);

        ASSERT_TRUE (testsupport::runUntil (
            [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
    }

public:
    using LaneFixture::addAudioClip, LaneFixture::addAudioTrack, LaneFixture::addMidiClip,
        LaneFixture::makeLane, LaneFixture::project;
    juce::Component owner;
    std::vector<std::unique_ptr<UI::TrackHeaderComponent>> headers;
};

struct BoxRow
{
    const char* title;
    std::function<void (BoxShowing& test)> open;
};

// Each box as its own code opens it.
const BoxRow boxRows[] = {
    { "Rename MIDI Clip",
      [] (BoxShowing& test)
      {
          test.addMidiClip (0, "a", "Verse", 0.0, 4.0);
          auto& lane = test.makeLane (0, UI::TrackLaneContent::midiLane);
          lane.showRenameMidiClipDialog (test.project.getNotes().getMidiClips (0).front());
      } },
    { "Clip Gain",
      [] (BoxShowing& test)
      {
          const auto track = test.addAudioTrack();
          test.addAudioClip (track, "v", "Vox", 0.0, 2.0);
          auto& lane = test.makeLane (track, UI::TrackLaneContent::audioLane);
          lane.showClipGainDialog (lane.getAudioClips().front());
      } },
    { "Search Instruments",
      [] (BoxShowing& test)
      {
          test.headers.push_back (std::make_unique<UI::TrackHeaderComponent> (0));
          test.headers.back()->showInstrumentSearchDialog();
      } },
    { "Delete File",
      [] (BoxShowing& test)
      {
          StudioFileAlerts::ask (juce::MessageBoxIconType::WarningIcon,
                                 "Delete File",
                                 "Delete \"Take 1.wav\"?",
                                 "Delete",
                                 "Cancel",
                                 &test.owner,
                                 [] (int) {});
      } },
    { "Rename Failed",
      [] (BoxShowing&) {
          StudioFileAlerts::tell (juce::MessageBoxIconType::WarningIcon,
                                  "Rename Failed",
                                  "The name is taken.");
      } },
    { "Export Failed",
      [] (BoxShowing& test)
      {
          UI::tellBox (juce::MessageBoxIconType::WarningIcon,
                       "Export Failed",
                       "The disk is full.",
                       "OK",
                       &test.owner);
      } },
    { "Unsaved Changes",
      [] (BoxShowing& test)
      { UnsavedChangesPrompt::show ("opening another song", test.owner, [] (int) {}); } },
};
} // namespace

// Mapped at a passing size (the framework's box before its buttons are added), a box could stay so
// under a window manager that answers late, its buttons cut off and a click on one lost.
TEST_F (BoxShowing, EachBoxFirstShowsOnceAtItsOwnSize)
{
    for (const auto& row : boxRows)
    {
        SCOPED_TRACE (row.title);
        testsupport::FirstShowings showings;
        ASSERT_TRUE (showings.isAvailable());
        row.open (*this);

        [&]
        {
            auto* box = dynamic_cast<juce::AlertWindow*> (
                juce::ModalComponentManager::getInstance()->getModalComponent (0));
            ASSERT_NE (box, nullptr);
            EXPECT_EQ (box->getName(), row.title);
            ASSERT_NE (box->getPeer(), nullptr);
            const auto window = handleOf (*box);
            ASSERT_TRUE (testsupport::runUntil ([&] { return showings.of (window).has_value(); }));

            const auto shown = showings.all();
            ASSERT_EQ (shown.size(), 1u) << "first " << shown.front().second.toString();
            EXPECT_EQ (shown.front().first, window);
            const auto size =
                juce::Desktop::getInstance().getDisplays().logicalToPhysical (box->getScreenBounds());
            EXPECT_EQ (shown.front().second.getWidth(), size.getWidth());
            EXPECT_EQ (shown.front().second.getHeight(), size.getHeight());
        }();

        closeBoxes();
    }
}

// The framework's toFront maps a hidden window behind the application's back: an unseen window
// over the main window that takes no clicks.
TEST_F (BoxShowing, AHiddenWindowBroughtForwardStaysUnmapped)
{
    testsupport::FirstShowings showings;
    ASSERT_TRUE (showings.isAvailable());

    juce::DocumentWindow hidden ("Hidden Tool",
                                 juce::Colours::black,
                                 juce::DocumentWindow::closeButton,
                                 false);
    hidden.setUsingNativeTitleBar (true);
    hidden.setBounds (300, 300, 400, 300);
    hidden.addToDesktop();
    UI::bringForward (hidden);

    // Heard after anything the call asked for: the display keeps one client's requests in order.
    juce::DocumentWindow marker ("Marker", juce::Colours::black, juce::DocumentWindow::closeButton, false);
    marker.setUsingNativeTitleBar (true);
    marker.setBounds (800, 300, 200, 200);
    marker.addToDesktop();
    marker.setVisible (true);
    const auto markerWindow = handleOf (marker);
    ASSERT_TRUE (testsupport::runUntil ([&] { return showings.of (markerWindow).has_value(); }));

    EXPECT_FALSE (showings.of (handleOf (hidden)).has_value());
    EXPECT_FALSE (hidden.isVisible());

    // Shown, it still comes forward.
    hidden.setVisible (true);
    UI::bringForward (hidden);
    EXPECT_TRUE (testsupport::runUntil ([&] { return showings.of (handleOf (hidden)).has_value(); }));
}
