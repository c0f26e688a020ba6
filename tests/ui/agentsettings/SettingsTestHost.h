#pragma once

#include "ui/agentsettings/SettingsCardHost.h"

#include "support/TestSupport.h"
#include "support/UserInput.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace testsupport
{
/** A settings host that records what the pages send and show. */
struct SettingsTestHost
{
    SettingsTestHost()
    {
        host->setStatusText = [this] (const juce::String& text, juce::Colour colour)
        {
            statusText = text;
            statusColour = colour;
            statusHistory.add (text);
        };
        host->onSettingsUpdate = [this] (const juce::String& json) { updates.add (json); };
        host->onMemoryFeedback = [this] (const juce::String& json) { feedback.add (json); };
        host->onUsageReset = [this] (const juce::String& id) { resets.add (id); };
        host->onRefreshAll = [this] { ++refreshes; };
        host->onModelStatusRequest = [this] { ++modelStatusRequests; };
    }

    SettingsCardHostPtr host = std::make_shared<SettingsCardHost>();
    juce::String statusText;
    juce::Colour statusColour;
    juce::StringArray statusHistory, updates, feedback, resets;
    int refreshes = 0, modelStatusRequests = 0;
};
} // namespace testsupport

namespace testsupport
{
/** A hand's click on the button, where it is on the screen: its window is put on the desktop at
    its real size first, and a viewport it lies in is scrolled to it, as a user scrolls. Waits until
    the button's handler ran. */
inline void clickAndWait (juce::Button& button)
{
    auto& top = *button.getTopLevelComponent();

    if (! top.isOnDesktop())
        UserInput::showOnDesktop (top);

    for (auto* parent = button.getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        if (auto* view = dynamic_cast<juce::Viewport*> (parent); view != nullptr && view->getViewedComponent() != nullptr
                                                                  && view->getViewedComponent()->isParentOf (&button))
        {
            const auto area = view->getViewedComponent()->getLocalArea (&button, button.getLocalBounds());

            if (! view->getViewArea().contains (area))
                view->setViewPosition (view->getViewPositionX(), juce::jmax (0, area.getCentreY() - view->getViewHeight() / 2));
        }

    bool done = false;
    auto previous = button.onClick;
    button.onClick = [&done, previous]
    {
        if (previous != nullptr)
            previous();
        done = true;
    };
    UserInput::click (button);
    if (! runUntil ([&done] { return done; }, 30000))
        ADD_FAILURE() << "the click on \"" << button.getButtonText() << "\" reached no handler";
    button.onClick = previous;
}
} // namespace testsupport
