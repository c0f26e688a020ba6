// The input row of an expanded audio lane: trim, high-pass, phase and monitor mode of the track.

#include "ui/arrangement/TrackLaneContent.h"

#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"
#include "ui/Palette.h"
#include "util/ThreadChecks.h"

namespace UI
{
namespace
{
namespace IDs = Project::IDs;

// Gives the captions of the row one look. They are right-aligned so that each stands close to the
// control that follows it.
void styleLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (11.0f, juce::Font::bold));
    label.setColour (juce::Label::textColourId, juce::Colour (Palette::secondaryText));
    label.setJustificationType (juce::Justification::centredRight);
}
} // namespace

// Creates the row once. The values set here are only starting values; refreshInputControls later
// brings in those of the track. They are set without notification and before the handlers exist,
// so building a lane writes nothing to the project.
void TrackLaneContent::buildInputControls()
{
    styleLabel (trimLabel, "Trim");
    styleLabel (hpfLabel, "HPF");
    styleLabel (monitorLabel, "Monitor");

    trimSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    trimSlider.setRange (-24.0, 24.0, 0.5);
    trimSlider.setValue (0.0, juce::dontSendNotification);
    trimSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 52, 20);
    trimSlider.setTextValueSuffix (" dB");
    trimSlider.setDoubleClickReturnValue (true, 0.0);
    trimSlider.setColour (juce::Slider::trackColourId, juce::Colour (0xff2196f3));
    trimSlider.setColour (juce::Slider::thumbColourId, juce::Colour (0xff90caf9));
    trimSlider.setTooltip ("Audio Track Input Trim (-24 to +24 dB, double-click to reset)");

    // JUCE reserves combo box id 0 for "nothing selected", so the ids are the stored mode plus 1.
    hpfBox.addItem ("Off", 1);
    hpfBox.addItem ("80 Hz", 2);
    hpfBox.addItem ("120 Hz", 3);
    hpfBox.setSelectedId (1, juce::dontSendNotification);
    hpfBox.setTooltip ("2nd-Order Butterworth High-Pass Filter (Off / 80 Hz / 120 Hz)");

    // The label has a non-ASCII character, which must go through CharPointer_UTF8: juce::String
    // expects plain ASCII from a bare char pointer.
    phaseButton.setButtonText (juce::CharPointer_UTF8 ("\xc3\x98 Phase"));
    // JUCE flips the toggle before it calls onClick, so the handler below reads the new state.
    phaseButton.setClickingTogglesState (true);
    phaseButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff2d2d30));
    phaseButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffffc107));
    phaseButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffe6e6ec));
    phaseButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff000000));
    phaseButton.setTooltip ("Invert polarity / phase (180 deg)");

    monitorBox.addItem ("Off", 1);
    monitorBox.addItem ("Auto", 2);
    monitorBox.addItem ("In", 3);
    monitorBox.setSelectedId (2, juce::dontSendNotification);
    monitorBox.setTooltip ("Input Monitor Mode (Off / Auto when armed & stopped or recording / Always In)");

    // The handlers read trackIndex when they fire, so they follow the lane if its index changes.
    // The flag keeps them quiet while refreshInputControls is setting the controls.
    trimSlider.onValueChange = [this]
    {
        if (!suppressControlCallbacks && projectState != nullptr)
            projectState->getAudioClips().setAudioTrackParameter (trackIndex, IDs::inputTrimDb, trimSlider.getValue());
    };

    hpfBox.onChange = [this]
    {
        // Id minus 1 is the stored mode. The limit also turns id 0, nothing selected, into mode 0.
        if (!suppressControlCallbacks && projectState != nullptr)
            projectState->getAudioClips().setAudioTrackParameter (trackIndex, IDs::hpfMode,
                                                  juce::jlimit (0, 2, hpfBox.getSelectedId() - 1));
    };

    phaseButton.onClick = [this]
    {
        if (!suppressControlCallbacks && projectState != nullptr)
            projectState->getAudioClips().setAudioTrackParameter (trackIndex, IDs::phaseInvert, phaseButton.getToggleState());
    };

    monitorBox.onChange = [this]
    {
        if (suppressControlCallbacks || projectState == nullptr)
            return;

        const int mode = juce::jlimit (0, 2, monitorBox.getSelectedId() - 1);
        // The project is written first, so it already holds the new mode when the callback runs.
        projectState->getAudioClips().setAudioTrackParameter (trackIndex, IDs::monitorMode, mode);

        if (onInputMonitorModeChanged != nullptr)
            onInputMonitorModeChanged (trackIndex, mode);
    };

    // addChildComponent adds the controls hidden; layoutInputControls decides when they show.
    for (auto* control : std::initializer_list<juce::Component*> { &trimLabel, &trimSlider, &hpfLabel, &hpfBox,
                                                                   &phaseButton, &monitorLabel, &monitorBox })
        addChildComponent (*control);
}

void TrackLaneContent::layoutInputControls()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const bool visible = expanded && laneKind == audioLane;
    // Each control is paired with the gap after it. The widths below are matched by position, so
    // both lists must keep the same order and length.
    const std::initializer_list<std::pair<juce::Component*, int>> row {
        { &trimLabel, 4 }, { &trimSlider, 12 }, { &hpfLabel, 4 }, { &hpfBox, 12 },
        { &phaseButton, 12 }, { &monitorLabel, 4 }, { &monitorBox, 0 }
    };
    constexpr int widths[] = { 34, 166, 30, 78, 68, 48, 76 };

    for (const auto& [control, gap] : row)
        control->setVisible (visible);

    if (!visible)
        return;

    // The row starts at the left end of the visible part, so it stays in view when the lane is
    // scrolled sideways.
    const int left = juce::jmax (visibleX, 0);
    int x = left + 8;
    // Widths and gaps add up to 548 px. With a visible width of 400 in a long lane, 520 is used
    // instead, leaving 504 after margins; the first six controls and their gaps take 472 and the
    // monitor box shrinks from 76 to 32.
    int room = juce::jmax (juce::jmin (juce::jmax (visibleWidth, 520), getWidth() - left) - 16, 0);
    size_t i = 0;

    for (const auto& [control, gap] : row)
    {
        // Once the room is used up, later controls get width 0 rather than running past the end.
        const int width = juce::jmin (room, widths[i++]);
        control->setBounds (x, 6, width, 24);
        room -= width;
        x += width;
        const int space = juce::jmin (room, gap);
        room -= space;
        x += space;
    }
}

// The opposite direction to the handlers: copies the track's properties into the controls. If the
// track does not exist, the controls keep what they show.
void TrackLaneContent::refreshInputControls()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (laneKind != audioLane || projectState == nullptr)
        return;

    const auto track = projectState->getTracks().getTrack (trackIndex);

    if (!track.isValid())
        return;

    // Restores the flag's former value when the method returns.
    const juce::ScopedValueSetter<bool> quiet (suppressControlCallbacks, true);
    trimSlider.setValue (track.getProperty (IDs::inputTrimDb, 0.0), juce::dontSendNotification);
    // A stored mode outside 0 to 2 is pulled into range before it becomes an id, so 7 selects id
    // 3. A missing monitor mode reads as 1, which is Auto.
    hpfBox.setSelectedId (juce::jlimit (0, 2, (int) track.getProperty (IDs::hpfMode, 0)) + 1, juce::dontSendNotification);
    phaseButton.setToggleState (track.getProperty (IDs::phaseInvert, false), juce::dontSendNotification);
    monitorBox.setSelectedId (juce::jlimit (0, 2, (int) track.getProperty (IDs::monitorMode, 1)) + 1,
                              juce::dontSendNotification);
}
} // namespace UI
