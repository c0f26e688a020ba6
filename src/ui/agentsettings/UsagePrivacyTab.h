#pragma once

#include "ui/agentsettings/SettingsCardHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The "Usage & Privacy" tab: the backend's local token usage per ACP host and model as a fixed-width report,
    and the two privacy switches. */
class UsagePrivacyTab : public juce::Component
{
public:
    explicit UsagePrivacyTab (SettingsCardHostPtr host);

    void applySettings (const juce::var& snapshot);
    void showUsage (const juce::var& usage);
    void sendPrivacyUpdate();

    /** The report text for a statistics object. */
    static juce::String formatReport (const juce::var& usage);

    void resized() override;

    juce::Label privacyLabel;
    juce::ToggleButton trackingToggle { "Track local per-ACP-host token usage on this device" };
    juce::ToggleButton telemetryToggle { "Opt-in to anonymized numeric telemetry export (OFF by default; zero user data)" };
    juce::TextEditor report;
    juce::TextButton refreshButton { "Refresh" }, resetButton { "Reset Local Stats" };

private:
    SettingsCardHostPtr hostPtr;
    SettingsCardHost& host;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UsagePrivacyTab)
};
