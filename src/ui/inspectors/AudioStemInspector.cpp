/*
 * Shows one audio stem and turns the user's edits into callbacks. The owner passes a StemViewState
 * and the clip's samples to setState, which clamps the values, reduces the samples to peak columns
 * and copies the values into the controls. From there a control's handler updates the local state
 * where it has a field for it, then calls the owner's std::function if one is set. Flags such as
 * collapsed, poppedOut and quickChopOpen steer both the button texts and the layout, so their
 * setters call refreshButtonStates before resized. paint relies on the rectangles that resized
 * stored last.
 */
#include "ui/inspectors/AudioStemInspector.h"

#include "dsp/MixLimits.h"
#include "ui/Palette.h"
#include "ui/window/PaintedText.h"
#include "util/ThreadChecks.h"

#include <cmath>
#include <functional>
#include <vector>

namespace UI
{
namespace
{
// Opaque ARGB, shared by the toggle ticks, the waveform, the looplet shading and the badge;
// drawWaveform replaces its alpha where it needs a tint.
constexpr juce::uint32 stemAccent = 0xff00d4aa;
// Upper limit on the peak columns kept for a clip. A clip of fewer samples gets one column per
// sample, so 300 samples give 300 columns.
constexpr int peakColumns = 512;

// Gives a slider its range, start value and colours without firing onValueChange.
void styleSlider (juce::Slider& slider, double low, double high, double step, double value)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 52, 18);
    // The range has to be in place before the value, because a slider confines its value to the
    // current range: a low-pass start of 20000 would be cut down by the default range.
    slider.setRange (low, high, step);
    slider.setValue (value, juce::dontSendNotification);
    slider.setColour (juce::Slider::thumbColourId, juce::Colour (0xff1e90ff));
    slider.setColour (juce::Slider::backgroundColourId, juce::Colour (Palette::fieldBackground));
    slider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (Palette::fieldBackground));
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (Palette::fieldOutline));
    slider.setColour (juce::Slider::textBoxTextColourId, juce::Colour (Palette::primaryText));
}

void styleLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (11.0f));
    label.setColour (juce::Label::textColourId, juce::Colour (Palette::secondaryText));
    label.setJustificationType (juce::Justification::centredRight);
}

// Colours for the off and on states; the on colour shows for buttons whose toggle state
// refreshButtonStates sets, such as audition and quick chop.
void styleButton (juce::TextButton& button, float fontSize = 11.5f)
{
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff303036));
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff007acc));
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (Palette::primaryText));
    button.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    // A TextButton has no font size setting of its own, so the size travels as a named property
    // that a look-and-feel can read while drawing.
    button.getProperties().set ("fontSize", fontSize);
}

void styleToggle (juce::ToggleButton& toggle)
{
    toggle.setColour (juce::ToggleButton::textColourId, juce::Colour (Palette::primaryText));
    toggle.setColour (juce::ToggleButton::tickColourId, juce::Colour (stemAccent));
    toggle.setColour (juce::ToggleButton::tickDisabledColourId, juce::Colour (Palette::disabledText));
}

void styleChoice (juce::ComboBox& box)
{
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colour (Palette::fieldBackground));
    box.setColour (juce::ComboBox::outlineColourId, juce::Colour (Palette::fieldOutline));
    box.setColour (juce::ComboBox::textColourId, juce::Colour (Palette::primaryText));
    box.setColour (juce::ComboBox::arrowColourId, juce::Colour (0xff1e90ff));
    box.setColour (juce::ComboBox::focusedOutlineColourId, juce::Colour (0xff4fc3f7));
}
} // namespace

AudioStemInspector::AudioStemInspector()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Without keyboard focus the component would not get the space key that keyPressed turns into
    // an audition click.
    setWantsKeyboardFocus (true);
    buildControls();
    refreshButtonStates();
}

AudioStemInspector::~AudioStemInspector() = default;

// Runs once from the constructor. The handlers read state when they fire, not when they are built,
// so they follow whichever stem setState showed last. Before the first setState the track and clip
// indices are -1 and are passed on as such.
void AudioStemInspector::buildControls()
{
    // Everything is made visible here, the chop controls too; resized then hides what the
    // collapsed and quick-chop flags rule out.
    for (auto* b : { &auditionButton, &popOutButton, &collapseButton, &normalizeButton, &fxButton, &arrangeButton,
                     &refineButton, &quickChopButton, &chopToPadsButton, &openChopEditorButton })
    {
        styleButton (*b);
        addAndMakeVisible (*b);
    }

    for (auto* t : { &loopStemToggle, &muteToggle, &soloToggle, &phaseToggle, &loopletToggle, &reverseToggle,
                     &chokeToggle, &oneShotToggle, &bakeToggle, &snapToggle })
    {
        styleToggle (*t);
        addAndMakeVisible (*t);
    }

    // These ranges match the clamps in setState. Change one and the other must follow, or the
    // slider and the state will disagree about the same stem.
    styleSlider (clipGainSlider, -24.0, 24.0, 0.1, 0.0);
    styleSlider (trimSlider, -24.0, 24.0, 0.1, 0.0);
    styleSlider (highPassSlider, 0.0, 2000.0, 1.0, 0.0);
    styleSlider (lowPassSlider, 400.0, 20000.0, 1.0, 20000.0);
    styleSlider (panSlider, -1.0, 1.0, 0.01, 0.0);
    styleSlider (loopStartSlider, 0.0, 0.995, 0.005, 0.0);
    styleSlider (loopEndSlider, 0.005, 1.0, 0.005, 1.0);
    // The skew is worked out from the range already set, so it must come after styleSlider. With
    // 200 as the midpoint of 0 to 2000, the left half of the travel covers 0 to 200 Hz, which
    // leaves fine control over low cutoffs.
    highPassSlider.setSkewFactorFromMidPoint (200.0);
    lowPassSlider.setSkewFactorFromMidPoint (4000.0);

    for (auto* s : { &clipGainSlider, &trimSlider, &highPassSlider, &lowPassSlider, &panSlider, &loopStartSlider,
                     &loopEndSlider })
        addAndMakeVisible (*s);

    styleLabel (clipGainLabel, "Clip dB");
    styleLabel (trimLabel, "Trim dB");
    styleLabel (highPassLabel, "HPF");
    styleLabel (lowPassLabel, "LPF");
    styleLabel (panLabel, "Pan");

    for (auto* l : { &clipGainLabel, &trimLabel, &highPassLabel, &lowPassLabel, &panLabel })
        addAndMakeVisible (*l);

    // Item ids count up from 1, since a ComboBox uses id 0 for no selection. getChopOptions
    // subtracts 1 to get the mode, so the order of these names fixes the mode numbers.
    chopModeChoice.addItemList ({ "Equal 16", "Transient", "1/4 Bar", "1/2 Bar", "1 Bar" }, 1);
    chopModeChoice.setSelectedId (1, juce::dontSendNotification);
    chopRangeChoice.addItem ("Full Clip", 1);
    chopRangeChoice.addItem ("Loop", 2);
    chopRangeChoice.setSelectedId (1, juce::dontSendNotification);

    for (auto* c : { &chopModeChoice, &chopRangeChoice })
    {
        styleChoice (*c);
        addAndMakeVisible (*c);
        // A new mode or range moves the slice borders, so the marks are asked for again; while the
        // quick-chop row is closed the request is dropped.
        c->onChange = [this] { requestChopPreview(); };
    }

    // Snapping is part of the preview as well. The choke, one-shot and bake toggles have no
    // handler: their values are simply read the next time the options are collected.
    snapToggle.onClick = [this] { requestChopPreview(); };

    chopToPadsButton.setTooltip ("Slice this stem onto the 16 pads of a pad track.");
    auditionButton.setTooltip ("Solo-loop this stem through live Gain, Trim, Filters, Looplet, and FX without playing "
                               "the full mix (Space)");
    loopStemToggle.setTooltip ("Toggle transport loop around this stem's bar range in the arrangement");

    auditionButton.onClick = [this]
    {
        // The click only asks for the opposite state. The button's look and the auditioning flag
        // change when the owner answers with setAuditioning, so a refused request leaves both as
        // they were.
        const bool on = !auditioning;

        if (onAuditionToggled != nullptr)
            onAuditionToggled (state.trackIndex, state.clipIndex, on);
    };
    loopStemToggle.onClick = [this]
    {
        // A ToggleButton flips itself before onClick runs, so this is already the new state.
        // refreshButtonStates later overwrites it from stemPlaying, which makes setStemPlaying the
        // owner's way to confirm the click.
        if (onLoopStemToggled != nullptr)
            onLoopStemToggled (state.trackIndex, state.clipIndex, loopStemToggle.getToggleState());
    };
    popOutButton.onClick = [this]
    {
        // As with audition, poppedOut stays unchanged here and follows only when setPoppedOut is
        // called.
        if (onPopOutToggled != nullptr)
            onPopOutToggled (!poppedOut);
    };
    collapseButton.onClick = [this]
    {
        // Unlike audition and pop-out, folding is done here at once; the owner hears of it
        // afterwards and can read isCollapsed for the new height. setCollapsed itself does not
        // notify.
        setCollapsed (!collapsed);

        if (onCollapseChanged != nullptr)
            onCollapseChanged();
    };
    normalizeButton.onClick = [this]
    {
        if (onAutoNormalize != nullptr)
            onAutoNormalize (state.trackIndex, state.clipIndex);
    };
    fxButton.onClick = [this]
    {
        if (onFxButton != nullptr)
            onFxButton (state.trackIndex);
    };
    arrangeButton.onClick = [this]
    {
        if (onArrangeRequested != nullptr)
            onArrangeRequested();
    };
    refineButton.onClick = [this]
    {
        if (onRefineRequested != nullptr)
            onRefineRequested (state.trackIndex, state.clipIndex);
    };
    quickChopButton.onClick = [this] { setQuickChopOpen (!quickChopOpen); };
    openChopEditorButton.onClick = [this]
    {
        if (onOpenInChopEditor != nullptr)
            onOpenInChopEditor (state.trackIndex, state.clipIndex, getChopOptions());
    };
    chopToPadsButton.onClick = [this]
    {
        if (onChopToPads != nullptr)
            onChopToPads (state.trackIndex, state.clipIndex, getChopOptions());
    };

    // Each change writes the project, inside the step its gesture opened; the engine follows the project.
    clipGainSlider.onValueChange = [this]
    {
        // The local copy is updated even while pushing is set; only the report to the owner is
        // held back, so values being shown do not come back as edits.
        state.clipGainDb = (float) clipGainSlider.getValue();

        if (!pushing && onClipGainChanged != nullptr)
            onClipGainChanged (state.trackIndex, state.clipIndex, state.clipGainDb);
    };
    trimSlider.onValueChange = [this]
    {
        state.gainTrimDb = (float) trimSlider.getValue();

        if (!pushing && onTrimChanged != nullptr)
            onTrimChanged (state.trackIndex, state.gainTrimDb);
    };

    // Both filter sliders share one handler because onFiltersChanged takes the two cutoffs
    // together. Moving either one sends the other's current value along with it.
    for (auto* filter : { &highPassSlider, &lowPassSlider })
        filter->onValueChange = [this]
        {
            state.highPassHz = (float) highPassSlider.getValue();
            state.lowPassHz = (float) lowPassSlider.getValue();

            if (!pushing && onFiltersChanged != nullptr)
                onFiltersChanged (state.trackIndex, state.highPassHz, state.lowPassHz);
        };

    panSlider.onValueChange = [this]
    {
        state.pan = (float) panSlider.getValue();

        if (!pushing && onPanChanged != nullptr)
            onPanChanged (state.trackIndex, state.pan);
    };
    // Mute, solo and phase do not test pushing; they depend on pushStateToControls setting them
    // with dontSendNotification, which keeps onClick from running.
    muteToggle.onClick = [this]
    {
        state.mute = muteToggle.getToggleState();

        if (onMuteChanged != nullptr)
            onMuteChanged (state.trackIndex, state.mute);
    };
    soloToggle.onClick = [this]
    {
        state.solo = soloToggle.getToggleState();

        if (onSoloChanged != nullptr)
            onSoloChanged (state.trackIndex, state.solo);
    };
    phaseToggle.onClick = [this]
    {
        state.phaseInvert = phaseToggle.getToggleState();

        if (onPhaseInvertChanged != nullptr)
            onPhaseInvertChanged (state.trackIndex, state.phaseInvert);
    };
    // The looplet's four controls go out as one message. Its two sliders report when a drag ends
    // rather than at each step, so the owner gets one change per drag, unlike the mix sliders
    // above.
    loopletToggle.onClick = [this] { sendLooplet(); };
    reverseToggle.onClick = [this] { sendLooplet(); };
    loopStartSlider.onDragEnd = [this] { sendLooplet(); };
    loopEndSlider.onDragEnd = [this] { sendLooplet(); };
}

// Called through the SliderUndoSteps members when a gesture begins. It stays silent while pushing
// is set, so showing another stem cannot open an undo step.
void AudioStemInspector::mixGestureStarted (const juce::String& control)
{
    if (!pushing && onMixGestureStarted != nullptr)
        onMixGestureStarted (state.trackIndex, control);
}

// Reads the looplet controls into the state and reports them together, with start and end put in
// order first.
void AudioStemInspector::sendLooplet()
{
    state.loopEnabled = loopletToggle.getToggleState();
    state.reverse = reverseToggle.getToggleState();
    // The start stops at 0.995 so that the smallest looplet, 0.005 of the clip, still ends by 1.0.
    state.loopStart = juce::jlimit (0.0f, 0.995f, (float) loopStartSlider.getValue());
    // The end depends on the start just limited, so this line must come second. With the start at
    // 0.6 and the end slider at 0.3, the end sent is 0.605, never one at or before the start.
    state.loopEnd = juce::jlimit (state.loopStart + 0.005f, 1.0f, (float) loopEndSlider.getValue());

    if (!pushing && onLoopletChanged != nullptr)
        onLoopletChanged (state.trackIndex, state.clipIndex, state.loopEnabled, state.loopStart, state.loopEnd,
                          state.reverse);
}

// Replaces the whole shown state. The audition, stem-playing and fold flags and the slice marks
// are kept as they are, since they have setters of their own.
void AudioStemInspector::setState (const StemViewState& newState,
                                   std::shared_ptr<const juce::AudioBuffer<float>> audio,
                                   double sampleRate)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    state = newState;
    // The clamps come before the controls are filled, so getState, the sliders and the drawing
    // work from the same limited values.
    state.clipGainDb = juce::jlimit (-24.0f, 24.0f, state.clipGainDb);
    state.gainTrimDb = juce::jlimit (-24.0f, 24.0f, state.gainTrimDb);
    state.highPassHz = juce::jlimit (0.0f, 2000.0f, state.highPassHz);
    state.lowPassHz = juce::jlimit (400.0f, 20000.0f, state.lowPassHz);
    state.pan = Audio::limitPan (state.pan);
    state.loopStart = juce::jlimit (0.0f, 0.995f, state.loopStart);
    state.loopEnd = juce::jlimit (state.loopStart + 0.005f, 1.0f, state.loopEnd);
    state.fxCount = juce::jmax (0, state.fxCount);

    // Compares the buffer's address, not its samples. Passing the same buffer again skips the peak
    // scan, so a clip whose audio changed has to arrive as a new buffer for the waveform to
    // follow.
    if (audio != clipAudio)
    {
        clipAudio = std::move (audio);
        rebuildPeaks();
    }

    clipRate = sampleRate > 0.0 ? sampleRate : 44100.0;
    pushStateToControls();
    refreshButtonStates();
    repaint();
}

// Copies the state into the controls without reporting anything back to the owner.
void AudioStemInspector::pushStateToControls()
{
    // Backs up the dontSendNotification arguments: while it is in scope, the mix slider and
    // looplet handlers report nothing. The old value returns when the method is left.
    const juce::ScopedValueSetter<bool> guard (pushing, true);
    clipGainSlider.setValue (state.clipGainDb, juce::dontSendNotification);
    trimSlider.setValue (state.gainTrimDb, juce::dontSendNotification);
    highPassSlider.setValue (state.highPassHz, juce::dontSendNotification);
    lowPassSlider.setValue (state.lowPassHz, juce::dontSendNotification);
    panSlider.setValue (state.pan, juce::dontSendNotification);
    muteToggle.setToggleState (state.mute, juce::dontSendNotification);
    soloToggle.setToggleState (state.solo, juce::dontSendNotification);
    phaseToggle.setToggleState (state.phaseInvert, juce::dontSendNotification);
    loopletToggle.setToggleState (state.loopEnabled, juce::dontSendNotification);
    reverseToggle.setToggleState (state.reverse, juce::dontSendNotification);
    loopStartSlider.setValue (state.loopStart, juce::dontSendNotification);
    loopEndSlider.setValue (state.loopEnd, juce::dontSendNotification);
}

// Reduces the clip to the loudest magnitude per column across its channels, so painting never has
// to scan the samples.
void AudioStemInspector::rebuildPeaks()
{
    // Cleared before the early return, so a null or empty buffer leaves no columns and
    // drawWaveform shows its text instead of the previous clip's shape.
    peaks.clear();
    ++waveformRebuilds;

    if (clipAudio == nullptr || clipAudio->getNumSamples() < 1)
        return;

    const int frames = clipAudio->getNumSamples();
    const int columns = juce::jmin (peakColumns, frames);
    peaks.resize ((size_t) columns, 0.0f);

    for (int c = 0; c < columns; ++c)
    {
        // The multiplication is done in 64 bits: with 512 columns, a 32-bit product would overflow
        // beyond about 4.19 million samples, some 87 seconds at 48 kHz. For 1000 samples, column 1
        // starts at 1000 / 512 = 1 and ends at 2000 / 512 = 3, where column 2 begins, so no sample
        // is skipped.
        const int start = (int) ((juce::int64) c * frames / columns);
        const int end = juce::jmax (start + 1, (int) ((juce::int64) (c + 1) * frames / columns));
        float peak = 0.0f;

        for (int ch = 0; ch < clipAudio->getNumChannels(); ++ch)
            peak = juce::jmax (peak, clipAudio->getMagnitude (ch, start, end - start));

        // Floating-point audio can go above 1.0; the limit keeps a bar inside the waveform frame.
        peaks[(size_t) c] = juce::jmin (1.0f, peak);
    }
}

// Derives the button texts and toggle states from the flags, without sending notifications, so it
// can be called after any change. It must run before resized, which reads the collapse button's
// visibility to decide its width.
void AudioStemInspector::refreshButtonStates()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auditionButton.setButtonText (auditioning ? "[] Stop" : "> Aud");
    auditionButton.setToggleState (auditioning, juce::dontSendNotification);
    loopStemToggle.setToggleState (stemPlaying, juce::dontSendNotification);
    popOutButton.setButtonText (poppedOut ? "Dock" : "^");
    popOutButton.setTooltip (poppedOut ? "Dock Stem Studio back into the bottom inspector."
                                       : "Pop out Stem Studio into a floating window.");
    collapseButton.setButtonText (collapsed ? ">" : "v");
    // Folding is not offered when popped out or in piano-roll mode, matching the two cases in
    // which setCollapsed forces the flag off.
    collapseButton.setVisible (!poppedOut && !pianoRollMode);
    fxButton.setButtonText ("FX (" + juce::String (state.fxCount) + ")");
    quickChopButton.setToggleState (quickChopOpen, juce::dontSendNotification);
}

void AudioStemInspector::setAuditioning (bool on)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Returning early on an unchanged value lets the owner call this repeatedly without causing
    // repaints.
    if (auditioning == on)
        return;

    auditioning = on;
    refreshButtonStates();
    repaint();
}

void AudioStemInspector::setStemPlaying (bool on)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (stemPlaying == on)
        return;

    stemPlaying = on;
    refreshButtonStates();
    repaint();
}

void AudioStemInspector::setPoppedOut (bool shouldBe)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (poppedOut == shouldBe)
        return;

    poppedOut = shouldBe;
    // Docking again does not shrink the panel if the quick-chop row is still open, since that row
    // also needs the extra height.
    expanded = poppedOut || quickChopOpen;

    // A popped-out inspector has no visible collapse button, so one that was folded would have no
    // control left to unfold it.
    if (poppedOut)
        collapsed = false;

    refreshButtonStates();
    resized();
    repaint();
}

void AudioStemInspector::setCollapsed (bool shouldBe)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Applied before the comparison, so a request to fold while popped out turns into a request to
    // unfold, which normally changes nothing.
    shouldBe = shouldBe && !pianoRollMode && !poppedOut;

    if (collapsed == shouldBe)
        return;

    collapsed = shouldBe;
    refreshButtonStates();
    resized();
    repaint();
}

void AudioStemInspector::setPianoRollMode (bool shouldBe)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (pianoRollMode == shouldBe)
        return;

    pianoRollMode = shouldBe;

    // Unfolds for the same reason as popping out: the collapse button is hidden in this mode.
    if (pianoRollMode)
        collapsed = false;

    refreshButtonStates();
    resized();
    repaint();
}

void AudioStemInspector::setFxCount (int count)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    count = juce::jmax (0, count);

    if (state.fxCount == count)
        return;

    state.fxCount = count;
    refreshButtonStates();
    repaint();
}

// Takes over a new set of marks. The chosen slice is reset because its index belonged to the old
// set and could point to another slice or past the end.
void AudioStemInspector::setChopPreviewMarkers (const std::vector<std::pair<float, float>>& markers)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    chopMarkers = markers;
    clickedSlice = -1;
    repaint();
}

void AudioStemInspector::clearChopPreviewMarkers()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Nothing to clear means no repaint, which keeps closing an empty preview cheap.
    if (chopMarkers.empty() && clickedSlice < 0)
        return;

    chopMarkers.clear();
    clickedSlice = -1;
    repaint();
}

// Collects the quick-chop choices afresh for each request, so the preview, the pads and the chop
// editor get what the controls show at that moment.
AudioStemInspector::StemChopUiOptions AudioStemInspector::getChopOptions() const
{
    StemChopUiOptions options;
    // Turns the id into a mode: "1/4 Bar" has id 3 and gives mode 2. With no selection the id is
    // 0, and the resulting -1 is raised to mode 0.
    options.mode = juce::jlimit (0, 4, chopModeChoice.getSelectedId() - 1);
    options.rangeByLooplet = chopRangeChoice.getSelectedId() == 2;
    options.chokeGroup = chokeToggle.getToggleState() ? 1 : 0;
    options.oneShot = oneShotToggle.getToggleState();
    options.bakeGainAndReverse = bakeToggle.getToggleState();
    options.zeroCrossingSnap = snapToggle.getToggleState();
    return options;
}

// Unlike setCollapsed, this calls onCollapseChanged itself, because the height needed changes
// whether a click or the owner opened the row.
void AudioStemInspector::setQuickChopOpen (bool open)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (quickChopOpen == open)
        return;

    quickChopOpen = open;
    // The docked inspector grows to make room for the chop row.
    expanded = open || poppedOut;
    refreshButtonStates();
    resized();
    repaint();

    // quickChopOpen must already be set at this point, since requestChopPreview ignores requests
    // while the row is closed. Closing drops the marks and the chosen slice.
    if (quickChopOpen)
        requestChopPreview();
    else
        clearChopPreviewMarkers();

    if (onCollapseChanged != nullptr)
        onCollapseChanged();
}

void AudioStemInspector::requestChopPreview()
{
    if (quickChopOpen && onChopPreviewRequested != nullptr)
        onChopPreviewRequested (state.trackIndex, state.clipIndex, getChopOptions());
}

void AudioStemInspector::setMeterPair (int pair, float first, float second)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // An index outside 0 and 1 is moved to the nearest pair instead of reaching past the array, so
    // pair 5 writes to pair 1; getMeterValue limits its indices the same way.
    auto& meter = meters[(size_t) juce::jlimit (0, 1, pair)];
    meter[0] = juce::jlimit (0.0f, 4.0f, first);
    meter[1] = juce::jlimit (0.0f, 4.0f, second);
}

bool AudioStemInspector::setPlayhead (double position, double start, double duration)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    playhead = position;
    clipStart = start;
    // Measured before clipDuration is overwritten, or the difference would be zero every time. The
    // tolerance keeps rounding noise from counting: 8.0 to 8.0005 seconds is no change, 8.0 to
    // 8.01 is.
    const bool lengthChanged = std::abs (duration - clipDuration) > 0.001;
    clipDuration = duration;

    if (lengthChanged)
        ++waveformRebuilds;

    return lengthChanged;
}

// Finds the slice under a click on the waveform. The first match in the list wins, and a click
// outside the slices leaves the earlier choice in place.
void AudioStemInspector::mouseDown (const juce::MouseEvent& e)
{
    if (!waveformArea.contains (e.getPosition()) || waveformArea.getWidth() <= 0)
        return;

    // Turns the pixel into a fraction of the clip, the unit the marks use: 100 pixels into an area
    // 400 wide is 0.25.
    const float x = (float) (e.x - waveformArea.getX()) / (float) waveformArea.getWidth();

    for (size_t i = 0; i < chopMarkers.size(); ++i)
    {
        // The end is exclusive, so a click on a shared border picks the later slice. A slice
        // without length is treated as 0.0001 wide so that it can still match.
        if (x >= chopMarkers[i].first && x < juce::jmax (chopMarkers[i].second, chopMarkers[i].first + 0.0001f))
        {
            clickedSlice = (int) i;
            repaint();

            if (onChopSliceClicked != nullptr)
                onChopSliceClicked ((int) i);

            return;
        }
    }
}

bool AudioStemInspector::keyPressed (const juce::KeyPress& key)
{
    // Comparing with a plain key code matches only when no modifier is held, so Shift+Space and
    // the like go on to the parent.
    if (key == juce::KeyPress::spaceKey)
    {
        // Goes through the button so that the key and the mouse take the same path; returning true
        // stops the key from also reaching a parent's shortcut.
        auditionButton.triggerClick();
        return true;
    }

    return false;
}

// Lays out from the outside in: button line, chop rows at the bottom, then controls beside the
// waveform. Each step cuts its strip from what remains, so the order of the cuts decides who loses
// room first. It also sets the visibility of the body controls.
void AudioStemInspector::resized()
{
    auto area = getLocalBounds().reduced (6, 4);
    // Measured after the margins of 6 on each side, so the narrow layout begins below a component
    // width of 640.
    const bool narrow = area.getWidth() < 628;
    auto buttons = area.removeFromTop (narrow ? 22 : 24);

    // Folded, the panel has one line: the buttons (and with them the unfold control) stay on it.
    if (narrow && ! collapsed)
    {
        // The name and levels get a line of their own above the buttons.
        headerArea = buttons;
        buttons = area.removeFromTop (22);
    }

    {
        struct Slot
        {
            juce::Component* c;
            int width;
        };
        // Placed from the right, so the first entry ends up at the far right edge. A hidden
        // collapse button takes no width and leaves no gap.
        const Slot slots[]{ { &popOutButton, poppedOut ? 52 : 28 }, { &collapseButton, collapseButton.isVisible() ? 26 : 0 },
                            { &fxButton, 56 },       { &arrangeButton, 62 },
                            { &refineButton, 54 },   { &loopStemToggle, 90 },
                            { &auditionButton, 62 } };
        int total = 0;

        for (const auto& slot : slots)
            total += slot.width;

        // Docked with the collapse button shown, the slots add up to 378. On a narrow line of 300
        // the scale is about 0.79, so the 90 wide loop toggle gets 71. It never goes above 1, so
        // buttons do not stretch.
        const float scale = narrow ? juce::jmin (1.0f, (float) buttons.getWidth() / (float) juce::jmax (1, total)) : 1.0f;

        for (const auto& slot : slots)
            slot.c->setBounds (buttons.removeFromRight (juce::roundToInt ((float) slot.width * scale)).reduced (1));

        // In these cases the name and levels share the button line and get whatever the buttons
        // left free on its left.
        if (! narrow || collapsed)
            headerArea = buttons;
    }

    const bool showBody = !collapsed;

    // A first pass over the whole body; when the body is shown, the loop over the rows further
    // down hides again those that do not fit.
    for (auto* c : std::initializer_list<juce::Component*>{
             &normalizeButton, &quickChopButton, &clipGainSlider, &trimSlider, &highPassSlider, &lowPassSlider,
             &panSlider, &clipGainLabel, &trimLabel, &highPassLabel, &lowPassLabel, &panLabel, &muteToggle,
             &soloToggle, &phaseToggle, &loopletToggle, &reverseToggle, &loopStartSlider, &loopEndSlider })
        c->setVisible (showBody);

    for (auto* c : std::initializer_list<juce::Component*>{ &chopModeChoice, &chopRangeChoice, &chokeToggle,
                                                             &oneShotToggle, &bakeToggle, &snapToggle,
                                                             &chopToPadsButton, &openChopEditorButton })
        c->setVisible (showBody && quickChopOpen);

    if (!showBody)
    {
        // An empty area switches the waveform off elsewhere as well: paint skips drawing it and
        // mouseDown finds no point inside. Keeping the old rectangle would leave it drawn and
        // clickable in a folded panel.
        waveformArea = {};
        return;
    }

    area.removeFromTop (4);

    if (quickChopOpen)
    {
        // One row when it fits, else the actions on a second row.
        const bool twoRows = area.getWidth() < 760;
        // The lower row is cut first, because each cut takes the bottom of what is left; the
        // choices then land above the actions.
        auto second = twoRows ? area.removeFromBottom (22) : juce::Rectangle<int>();
        auto first = area.removeFromBottom (22);
        chopModeChoice.setBounds (first.removeFromLeft (88).reduced (1));
        chopRangeChoice.setBounds (first.removeFromLeft (82).reduced (1));
        chokeToggle.setBounds (first.removeFromLeft (78));
        oneShotToggle.setBounds (first.removeFromLeft (60));
        snapToggle.setBounds (first.removeFromLeft (66));
        // On a single row the actions continue where the toggles stopped. The fixed widths add up
        // to 726, which fits the 760 limit.
        auto actions = twoRows ? second : first;
        bakeToggle.setBounds (actions.removeFromLeft (104));
        openChopEditorButton.setBounds (actions.removeFromRight (138).reduced (1));
        chopToPadsButton.setBounds (actions.removeFromRight (110).reduced (1));
        area.removeFromBottom (2);
    }

    // Aims for six equal rows within legible bounds: a height of 120 gives 20 each, while 90 would
    // give 15 and is raised to 17, so only five rows fit.
    const int rowHeight = juce::jlimit (17, 24, area.getHeight() / 6);
    // Narrow, the column beside the waveform has no room for the toggles' names: their row runs
    // across the whole panel above it.
    auto wideRow = narrow && area.getHeight() >= rowHeight ? area.removeFromTop (rowHeight) : juce::Rectangle<int>();
    // A narrow panel 500 wide gives the controls 280 and, after the gap of 6, the waveform 214. A
    // wide one gives the controls half, up to 360, and any further width goes to the waveform.
    auto controls = area.removeFromRight (narrow ? area.getWidth() * 56 / 100 : juce::jmin (360, area.getWidth() / 2));
    area.removeFromRight (6);
    waveformArea = area;
    auto sliderRow = [] (juce::Rectangle<int> r, juce::Label& label, juce::Slider& slider)
    {
        label.setBounds (r.removeFromLeft (50));
        slider.setBounds (r.reduced (0, 1));
    };

    std::vector<std::function<void (juce::Rectangle<int>)>> rows{
        [this] (juce::Rectangle<int> r)
        {
            normalizeButton.setBounds (r.removeFromRight (72).reduced (1));
            quickChopButton.setBounds (r.removeFromRight (80).reduced (1));
            muteToggle.setBounds (r.removeFromLeft (38));
            soloToggle.setBounds (r.removeFromLeft (38));
            phaseToggle.setBounds (r.removeFromLeft (64));
        },
        [this, sliderRow] (juce::Rectangle<int> r) { sliderRow (r, clipGainLabel, clipGainSlider); },
        [this, sliderRow] (juce::Rectangle<int> r) { sliderRow (r, trimLabel, trimSlider); },
        [this] (juce::Rectangle<int> r)
        {
            auto left = r.removeFromLeft (r.getWidth() / 2);
            highPassLabel.setBounds (left.removeFromLeft (30));
            highPassSlider.setBounds (left.reduced (0, 1));
            lowPassLabel.setBounds (r.removeFromLeft (30));
            lowPassSlider.setBounds (r.reduced (0, 1));
        },
        [this, sliderRow] (juce::Rectangle<int> r) { sliderRow (r, panLabel, panSlider); },
        [this] (juce::Rectangle<int> r)
        {
            loopletToggle.setBounds (r.removeFromLeft (70));
            reverseToggle.setBounds (r.removeFromLeft (48));
            loopStartSlider.setBounds (r.removeFromLeft (r.getWidth() / 2).reduced (0, 1));
            loopEndSlider.setBounds (r.reduced (0, 1));
        },
    };
    // Must list the same rows in the same order as the layout functions above, because the loop
    // below uses one index for both. A mismatch would hide one row's controls while placing
    // another's.
    const std::vector<std::vector<juce::Component*>> rowComponents{
        { &normalizeButton, &quickChopButton, &muteToggle, &soloToggle, &phaseToggle },
        { &clipGainLabel, &clipGainSlider },
        { &trimLabel, &trimSlider },
        { &highPassLabel, &highPassSlider, &lowPassLabel, &lowPassSlider },
        { &panLabel, &panSlider },
        { &loopletToggle, &reverseToggle, &loopStartSlider, &loopEndSlider },
    };

    // Rows that do not fit a short dock are left out, from the last one up.
    for (size_t i = 0; i < rows.size(); ++i)
    {
        // Only the toggle row may use the strip across the panel, so it has to stay first. If the
        // strip is empty, that row goes into the column like the rest.
        const bool across = i == 0 && ! wideRow.isEmpty();
        const bool fits = across || controls.getHeight() >= rowHeight;

        // Visibility is set both ways, so rows dropped in a short panel return once it grows. Rows
        // are equally high, so after one fails to fit, the later ones fail too.
        for (auto* c : rowComponents[i])
            c->setVisible (fits);

        if (fits)
            rows[i] (across ? wideRow : controls.removeFromTop (rowHeight));
    }
}

// Paints in layers: frame, looplet shading, peaks, slice marks and finally the playhead, so the
// thin lines stay visible on top of the bars.
void AudioStemInspector::drawWaveform (juce::Graphics& g, juce::Rectangle<int> area)
{
    g.setColour (juce::Colour (0xff1e1e1e));
    g.fillRect (area);
    g.setColour (juce::Colour (Palette::frameOutline));
    g.drawRect (area);

    // One pixel in on each side, so bars and shading do not cover the frame.
    const auto inner = area.reduced (1).toFloat();

    if (state.loopEnabled)
    {
        g.setColour (juce::Colour (stemAccent).withAlpha (0.12f));
        g.fillRect (inner.getX() + inner.getWidth() * state.loopStart, inner.getY(),
                    inner.getWidth() * (state.loopEnd - state.loopStart), inner.getHeight());
    }

    if (!peaks.empty())
    {
        g.setColour (juce::Colour (stemAccent).withAlpha (0.85f));
        const float mid = inner.getCentreY();
        const float columnWidth = inner.getWidth() / (float) peaks.size();

        for (size_t i = 0; i < peaks.size(); ++i)
        {
            // Half the bar's height, mirrored around the middle. A full-scale peak fills 96
            // percent of the area, and the minimum of 1 turns silence into a thin line instead of
            // a gap.
            const float h = juce::jmax (1.0f, peaks[i] * inner.getHeight() * 0.48f);
            // With 512 columns on 200 pixels a column is only about 0.39 wide; drawing at least
            // one pixel keeps the bars solid.
            g.fillRect (inner.getX() + (float) i * columnWidth, mid - h, juce::jmax (1.0f, columnWidth), 2.0f * h);
        }
    }
    else
    {
        g.setColour (juce::Colour (Palette::secondaryText));
        g.setFont (11.0f);
        UI::PaintedText::draw (g, "No clip audio", area, juce::Justification::centred, false);
    }

    for (size_t i = 0; i < chopMarkers.size(); ++i)
    {
        const float x = inner.getX() + inner.getWidth() * chopMarkers[i].first;

        // The chosen slice is tinted before its own start line is drawn, so that line keeps its
        // full colour.
        if ((int) i == clickedSlice)
        {
            g.setColour (juce::Colour (0xffffc107).withAlpha (0.25f));
            g.fillRect (x, inner.getY(), inner.getWidth() * (chopMarkers[i].second - chopMarkers[i].first),
                        inner.getHeight());
        }

        g.setColour (juce::Colour (0xffffc107));
        g.drawVerticalLine (juce::roundToInt (x), inner.getY(), inner.getBottom());
    }

    // Nothing is drawn while the playhead is outside the clip, and the length test comes first to
    // keep the division from meeting zero. At 12 s, with a clip of 8 s starting at 10 s, the line
    // sits at 0.25 of the width.
    if (clipDuration > 0.0 && playhead >= clipStart && playhead <= clipStart + clipDuration)
    {
        const float x = inner.getX() + inner.getWidth() * (float) ((playhead - clipStart) / clipDuration);
        g.setColour (juce::Colours::white.withAlpha (0.8f));
        g.drawVerticalLine (juce::roundToInt (x), inner.getY(), inner.getBottom());
    }
}

void AudioStemInspector::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (Palette::panelBackground));
    g.setColour (juce::Colour (Palette::frameOutline));
    g.drawRect (getLocalBounds());

    // A copy, because the name, the badge and the levels each cut their part from it, while
    // headerArea must survive until the next layout.
    auto header = headerArea;
    g.setColour (juce::Colour (Palette::primaryText));
    g.setFont (juce::Font (12.5f, juce::Font::bold));
    const auto name = state.trackName.isNotEmpty() ? state.trackName : juce::String ("No stem");
    // A long name gets at most half the header, so the badge and levels keep some room. The width
    // is measured with the bold font set just above, so the font has to be set first.
    const int nameWidth = juce::jmin (header.getWidth() / 2, g.getCurrentFont().getStringWidth (name) + 12);
    UI::PaintedText::draw (g, name, header.removeFromLeft (nameWidth), juce::Justification::centredLeft, true);

    if (state.neuralStem)
    {
        auto badge = header.removeFromLeft (54).reduced (2, 4);
        g.setColour (juce::Colour (stemAccent));
        g.fillRoundedRectangle (badge.toFloat(), 3.0f);
        g.setColour (juce::Colour (0xff1e1e1e));
        g.setFont (juce::Font (10.0f, juce::Font::bold));
        UI::PaintedText::draw (g, "NEURAL", badge, juce::Justification::centred, false);
    }

    g.setColour (juce::Colour (Palette::secondaryText));
    g.setFont (11.0f);
    juce::String levels = state.clipLabel;

    // The state's default peak of -120 falls below this limit, so a stem without measured levels
    // shows only its clip label.
    if (state.peakDb > -119.0f)
        levels << "  Peak " << juce::String (state.peakDb, 1) << " dBFS  Loud " << juce::String (state.loudnessDb, 1)
               << " dB";

    UI::PaintedText::draw (g, levels, header.reduced (4, 0), juce::Justification::centredLeft, true);

    if (!waveformArea.isEmpty())
        drawWaveform (g, waveformArea);
}
} // namespace UI
