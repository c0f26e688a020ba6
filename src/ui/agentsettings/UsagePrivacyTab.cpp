/*
 * Presents the privacy switches and a plain-text usage report. applySettings fills the switches
 * from a settings snapshot and showUsage turns a usage object into the report; neither triggers a
 * send, because both suppress notifications. In the other direction, clicking a switch sends the
 * telemetry settings through the host, and the two buttons call its refresh and reset callbacks.
 * The helpers at the top turn loosely typed JSON numbers into fixed text, so that odd values
 * cannot upset the report.
 */
#include "ui/agentsettings/UsagePrivacyTab.h"

#include "backend/JsonFields.h"
#include "ui/agentsettings/AgentSettingsLook.h"

#include <cmath>

namespace
{
// Numbers of the report are 32-bit integers with their fraction dropped.
juce::String count (const juce::var& object, const char* key)
{
    // Read as a double so that large values can be clamped rather than wrapped: 3000000000 prints
    // as 2147483647, and -1.9 as -1. A missing key counts as 0.
    const auto value = static_cast<double> (object.getProperty (key, 0));
    // Infinity and NaN must be caught before the cast, as converting NaN to int is undefined.
    if (! std::isfinite (value))
        return "0";
    return juce::String ((int) juce::jlimit (-2147483648.0, 2147483647.0, std::trunc (value)));
}

juce::String padded (const juce::String& text, int width)
{
    // Longer text is kept whole and pushes the later columns to the right.
    return text.length() >= width ? text : text + juce::String::repeatedString (" ", width - text.length());
}

// Four decimals, halves away from zero; "%.4f" alone would round exact ties to even.
juce::String fourDecimals (double value)
{
    if (! std::isfinite (value))
        value = 0.0;
    // For 0.03125 the product is 312.5, which rounds to 313 and prints 0.0313; formatting the
    // value directly would give 0.0312.
    const double rounded = std::round (value * 10000.0) / 10000.0;
    return juce::String::formatted ("%.4f", rounded);
}
} // namespace

UsagePrivacyTab::UsagePrivacyTab (SettingsCardHostPtr hostToUse) : hostPtr (std::move (hostToUse)), host (*hostPtr)
{
    styleSettingsLabel (privacyLabel,
                        "Privacy Guarantee: Usage tracking stores strictly numeric per-ACP-host counters locally. No "
                        "prompts, replies, project names, or file paths are ever stored or exported.",
                        11.5f, false, SettingsColours::success);
    // On until applySettings brings the stored value.
    trackingToggle.setToggleState (true, juce::dontSendNotification);
    for (auto* t : { &trackingToggle, &telemetryToggle })
    {
        t->setColour (juce::ToggleButton::textColourId, SettingsColours::text);
        // Both switches share one handler, because an update carries the two values together.
        t->onClick = [this] { sendPrivacyUpdate(); };
    }

    report.setMultiLine (true);
    report.setReadOnly (true);
    report.setScrollbarsShown (true);
    // The report lines up its columns with spaces, which works only in a fixed-width font.
    report.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::plain));
    report.setColour (juce::TextEditor::textColourId, SettingsColours::text);
    report.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff1f1f20));
    report.setText ("No usage recorded yet. Send a message in the Producer Agent Rail to inspect per-ACP-host token "
                    "breakdown.",
                    juce::dontSendNotification);

    styleSettingsButton (refreshButton, false);
    styleSettingsButton (resetButton, false);
    refreshButton.onClick = [this]
    {
        if (host.onRefreshAll != nullptr)
            host.onRefreshAll();
    };
    resetButton.onClick = [this]
    {
        if (host.onUsageReset != nullptr)
            host.onUsageReset ({});
    };

    for (auto* c : std::initializer_list<juce::Component*> { &privacyLabel, &trackingToggle, &telemetryToggle, &report,
                                                            &refreshButton, &resetButton })
        addAndMakeVisible (c);
}

void UsagePrivacyTab::applySettings (const juce::var& snapshot)
{
    // A snapshot without a telemetry object leaves both switches as they are.
    const auto telemetry = snapshot.getProperty ("telemetry", {});
    if (! jsonfields::isObject (telemetry))
        return;

    // Once the object exists, a missing flag reads as off, even though this switch starts on.
    // Notifications are suppressed so that loading settings does not send them back.
    trackingToggle.setToggleState ((bool) telemetry.getProperty ("usage_tracking_local_enabled", false),
                                   juce::dontSendNotification);
    telemetryToggle.setToggleState ((bool) telemetry.getProperty ("external_telemetry_opt_in", false),
                                    juce::dontSendNotification);
}

juce::String UsagePrivacyTab::formatReport (const juce::var& usage)
{
    juce::String text;

    // The totals block is left out entirely when the usage has no totals object.
    const auto totals = usage.getProperty ("totals", {});
    if (jsonfields::isObject (totals))
        text << "TOTALS  |  Turns: " << count (totals, "turn_count") << "  |  Tokens: " << count (totals, "total_tokens")
             << " (" << count (totals, "input_tokens") << " in / " << count (totals, "output_tokens") << " out / "
             << count (totals, "cached_tokens") << " cached)"
             << "  |  Est. Cost: $" << fourDecimals (totals.getProperty ("estimated_cost_usd", 0.0)) << "\n"
             << juce::String::repeatedString ("-", 70) << "\n";

    if (const auto* hosts = usage.getProperty ("hosts", {}).getArray())
    {
        // An empty array gets this line, while a missing one prints nothing about hosts.
        if (hosts->isEmpty())
            text << "No per-ACP-host turns recorded yet.\n";

        for (const auto& h : *hosts)
        {
            if (! jsonfields::isObject (h))
                continue;

            // Binding to a const reference keeps the returned var alive for this pass. A missing
            // id becomes empty text, so the column is still padded to 18 characters.
            const auto& id = h.getProperty ("acp_host_id", {});
            text << padded ((id.isVoid() || id.isUndefined()) ? juce::String() : id.toString(), 18)
                 << " | turns=" << padded (count (h, "turn_count"), 4) << " | total=" << padded (count (h, "total_tokens"), 7)
                 << " | in=" << padded (count (h, "input_tokens"), 6) << " | out=" << padded (count (h, "output_tokens"), 6)
                 << " | tools=" << count (h, "tool_call_count") << " | avg=" << count (h, "avg_latency_ms") << "ms\n";

            // Models come as an object whose property names are the model names, not as an array.
            // The entry h keeps that object alive after the temporary var is gone.
            if (auto* models = h.getProperty ("models", {}).getDynamicObject())
                for (const auto& model : models->getProperties())
                {
                    if (! jsonfields::isObject (model.value))
                        continue;
                    text << "    - " << padded (model.name.toString(), 24) << " turns=" << count (model.value, "turns")
                         << " total=" << count (model.value, "total_tokens") << " (in="
                         << count (model.value, "input_tokens") << " / out=" << count (model.value, "output_tokens")
                         << ")\n";
                }
        }
    }

    // Written whatever the blocks above found, so a usage object with neither totals nor hosts
    // still gives a report. The flag sits at the top level here, not inside a telemetry object as
    // in applySettings.
    text << "\nExternal Telemetry Export: "
         << ((bool) usage.getProperty ("external_telemetry_opt_in", false) ? "OPTED IN (strictly numeric, zero user data)"
                                                                          : "DISABLED (local-only)");
    return text;
}

void UsagePrivacyTab::showUsage (const juce::var& usage)
{
    // Bad input keeps the text already shown, be it the starting hint or the last report.
    if (! jsonfields::isObject (usage))
        return;

    report.setText (formatReport (usage), juce::dontSendNotification);
}

void UsagePrivacyTab::sendPrivacyUpdate()
{
    if (host.onSettingsUpdate == nullptr)
        return;

    // Sends the state of both switches, whichever was clicked. include_prompt_content has no
    // control on this tab and goes out as a fixed false.
    host.onSettingsUpdate (settingsJsonText (settingsObject (
        { { "telemetry", settingsObject ({ { "usage_tracking_local_enabled", trackingToggle.getToggleState() },
                                           { "external_telemetry_opt_in", telemetryToggle.getToggleState() },
                                           { "include_prompt_content", false } }) } })));
}

void UsagePrivacyTab::resized()
{
    auto area = getLocalBounds().reduced (10);
    privacyLabel.setBounds (area.removeFromTop (36));
    area.removeFromTop (4);
    trackingToggle.setBounds (area.removeFromTop (24));
    telemetryToggle.setBounds (area.removeFromTop (24));
    area.removeFromTop (8);
    // The button row is cut from the bottom before the report takes the rest. At 400 by 300 the
    // switches end at 98, the buttons span 262 to 290, and the report gets 106 to 256.
    auto buttons = area.removeFromBottom (28);
    refreshButton.setBounds (buttons.removeFromLeft (90));
    buttons.removeFromLeft (8);
    resetButton.setBounds (buttons.removeFromLeft (130));
    area.removeFromBottom (6);
    report.setBounds (area);
}
