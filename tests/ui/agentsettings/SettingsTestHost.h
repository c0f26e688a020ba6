#pragma once

#include "ui/agentsettings/SettingsCardHost.h"

#include "support/TestSupport.h"

#include <juce_core/juce_core.h>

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
/** Clicks the button through its own click path (which posts itself) and waits until its handler ran. */
inline void clickAndWait (juce::Button& button)
{
    bool done = false;
    auto previous = button.onClick;
    button.onClick = [&done, previous]
    {
        if (previous != nullptr)
            previous();
        done = true;
    };
    button.triggerClick();
    runUntil ([&done] { return done; }, 20000);
    button.onClick = previous;
}
} // namespace testsupport
