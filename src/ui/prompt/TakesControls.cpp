/*
 * Fills the takes box and keeps it, the slider and the application state on one count, whichever
 * control is used.
 */
#include "ui/prompt/TakesControls.h"

#include "state/AppState.h"
#include "ui/prompt/ComboBoxWidth.h"

#include <utility>

TakesControls::TakesControls (AppState& state, std::function<void()> picked)
    : OptionControls ("Takes", " takes", 1.0, 8.0, 1.0, state.getNumTakes()), appState (state),
      boxPicked (std::move (picked))
{
    slider.onValueChange = [this] { sliderMoved(); };

    for (int takes = 1; takes <= 8; ++takes)
        box.addItem (juce::String (takes) + (takes == 1 ? " take" : " takes"), takes);

    box.setSelectedId (juce::jlimit (1, 8, appState.getNumTakes()), juce::dontSendNotification);
    box.setTooltip ("Number of comping takes per track");
    box.onChange = [this] { boxChanged(); };
}

int TakesControls::getBoxWidth() { return comboBoxTextWidth (box, 68, 96); }

void TakesControls::sliderMoved()
{
    const int takes = (int) slider.getValue();
    appState.setNumTakes (juce::jmax (1, takes));
    // Set silently: a notification would run boxChanged() and call boxPicked for a move of the
    // slider.
    box.setSelectedId (takes, juce::dontSendNotification);
}

void TakesControls::boxChanged()
{
    const int takes = box.getSelectedId();

    // The id is 0 while no item is selected; ids equal the take counts, so 1 to 8 pass.
    if (takes < 1)
        return;

    appState.setNumTakes (takes);
    slider.setValue (takes, juce::dontSendNotification);
    boxPicked();
}
