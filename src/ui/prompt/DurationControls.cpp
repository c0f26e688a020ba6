/*
 * Fills the duration box, reports picks from the box and the slider through two optional
 * callbacks, and lets the owner show a length without triggering them. Presets and bar counts
 * share one id range, so a receiver can tell them apart by value alone.
 */
#include "ui/prompt/DurationControls.h"

#include "ui/prompt/ComboBoxWidth.h"
#include "util/ThreadChecks.h"

DurationControls::DurationControls (int bars) : OptionControls ("Duration", " bars", 4.0, 256.0, 4.0, bars)
{
    box.addItem ("Duration: Auto", 1000);
    box.addSeparator();

    // Minutes are stored as 1000 plus seconds, so 2 minutes is id 1120. Bar counts below are their
    // own ids, 8 to 64, and cannot collide with these.
    for (const int minutes : { 1, 2, 3, 4 })
        box.addItem ("Duration: " + juce::String (minutes) + " min", 1000 + 60 * minutes);

    box.addSeparator();

    for (const int count : { 8, 16, 32, 64 })
        box.addItem ("Duration: " + juce::String (count) + " bars", count);

    box.setSelectedId (1000, juce::dontSendNotification);
    box.setTooltip (
        "Generation length: Auto (honors prompt duration), musical minutes, or explicit bar count "
        "(persisted per thread)");
    box.onChange = [this]
    {
        if (onPresetPicked != nullptr)
            onPresetPicked (box.getSelectedId());
    };

    slider.onValueChange = [this]
    {
        if (onBarsPicked != nullptr)
            onBarsPicked ((int) slider.getValue());
    };
}

int DurationControls::getBoxWidth() { return comboBoxTextWidth (box, 114, 156); }

void DurationControls::showPreset (int presetId)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Selecting an id the box does not list would blank it, so an unknown preset leaves the
    // current choice standing.
    if (box.indexOfItemId (presetId) >= 0)
        box.setSelectedId (presetId, juce::dontSendNotification);
}

void DurationControls::showBars (int bars)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    slider.setValue (bars, juce::dontSendNotification);
}

void DurationControls::setPickingEnabled (bool enabled)
{
    box.setEnabled (enabled);
    slider.setEnabled (enabled);
}
