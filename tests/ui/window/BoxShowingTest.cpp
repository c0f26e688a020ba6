#include "ui/window/BoxShowing.h"

#include "app/AppLookAndFeel.h"
#include "support/FirstShowings.h"
#include "support/TestSupport.h"
#include "ui/window/UnsavedChangesPrompt.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
unsigned long handleOf (juce::Component& window)
{
    return (unsigned long) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle();
}

// The application's look and feel asks for boxes with a native title bar, which is what made the
// framework map them at a passing size.
class BoxShowing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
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
        while (auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0))
            modal->exitModalState (0);

        testsupport::runUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
        owner.removeFromDesktop();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    AppLookAndFeel lookAndFeel;
    juce::Component owner;
};

struct BoxRow
{
    const char* what;
    const char* title;
    std::function<void (juce::Component& owner)> open;
};

const BoxRow boxRows[] = {
    { "a box with a text field, as the rename, gain, search and URL boxes", "Rename MIDI Clip",
      [] (juce::Component& owner)
      {
          auto* box = UI::makeBox ("Rename MIDI Clip", "Enter new clip name:", juce::MessageBoxIconType::NoIcon, &owner);
          box->addTextEditor ("name", "Clip 1", "Name:");
          box->addButton ("Rename", 1, juce::KeyPress (juce::KeyPress::returnKey));
          box->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
          UI::showBox (*box, nullptr, true);
      } },
    { "a box that tells, as the window's warnings", "Export Failed",
      [] (juce::Component& owner)
      { UI::tellBox (juce::MessageBoxIconType::WarningIcon, "Export Failed", "The disk is full.", "OK", &owner); } },
    { "the unsaved-changes box", "Unsaved Changes",
      [] (juce::Component& owner) { UnsavedChangesPrompt::show ("opening another song", owner, [] (int) {}); } },
};
} // namespace

// Mapped at a passing size (the framework's box before its buttons are added), a box could stay so
// under a window manager that answers late, its buttons cut off and a click on one lost.
TEST_F (BoxShowing, EachBoxFirstShowsOnceAtItsOwnSize)
{
    for (const auto& row : boxRows)
    {
        SCOPED_TRACE (row.what);
        testsupport::FirstShowings showings;
        ASSERT_TRUE (showings.isAvailable());
        row.open (owner);

        auto* box = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getName(), row.title);
        ASSERT_NE (box->getPeer(), nullptr);
        const auto window = handleOf (*box);
        ASSERT_TRUE (testsupport::runUntil ([&] { return showings.of (window).has_value(); }));

        const auto shown = showings.all();
        ASSERT_EQ (shown.size(), 1u) << "first " << shown.front().second.toString();
        EXPECT_EQ (shown.front().first, window);
        const auto size = juce::Desktop::getInstance().getDisplays().logicalToPhysical (box->getScreenBounds());
        EXPECT_EQ (shown.front().second.getWidth(), size.getWidth());
        EXPECT_EQ (shown.front().second.getHeight(), size.getHeight());

        box->exitModalState (0);
        ASSERT_TRUE (testsupport::runUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
    }
}

// The framework's toFront maps a hidden window behind the application's back: an unseen window
// over the main window that takes no clicks.
TEST_F (BoxShowing, AHiddenWindowBroughtForwardStaysUnmapped)
{
    testsupport::FirstShowings showings;
    ASSERT_TRUE (showings.isAvailable());

    juce::DocumentWindow hidden ("Hidden Tool", juce::Colours::black, juce::DocumentWindow::closeButton, false);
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
