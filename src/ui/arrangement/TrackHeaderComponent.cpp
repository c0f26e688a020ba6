/*
 * Shows and edits one track: its name, buttons, faders, input or instrument choice, level meter
 * and take chips. A user's edit updates a field, goes to the listeners and is then written to the
 * track's tree node. A change of the node comes back through valueTreePropertyChanged to
 * refreshFromTree, which sets the controls without notification, so the two directions do not
 * chase each other. resized works out the meter and chip rectangles, which are painted and
 * hit-tested here and are not child components. Take counts and meter levels are pushed in from
 * outside and are not stored in the node.
 */
#include "ui/arrangement/TrackHeaderComponent.h"

#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "project/SynthMacros.h"
#include "ui/arrangement/ArrangementColours.h"
#include "ui/mixer/FaderLaw.h"
#include "ui/window/PaintedText.h"

#include <cmath>
#include <utility>

namespace UI
{
namespace IDs = Project::IDs;

namespace
{
const juce::String dimmedTooltip = "Track faders active in Live Mix mode - move any fader to switch to Live Mix";
const juce::String panTooltip = "Track Pan L/R (double-click to center)";

juce::Colour brightenBy (juce::Colour c, float amount) { return c.brighter (amount); }

/** A slot of n from the left or right of what is left, with the control centred in it. */
juce::Rectangle<int> takeLeft (juce::Rectangle<int>& area, int slot, int width, int height)
{
    // The slot shrinks to what is left, so on a narrow header the controls placed last end up
    // small or empty. With 12 pixels left, a 20-pixel slot holding a 19-pixel button gives a
    // 12-pixel button.
    auto s = area.removeFromLeft (juce::jmin (area.getWidth(), slot));
    return s.withSizeKeepingCentre (juce::jmin (s.getWidth(), width), juce::jmin (s.getHeight(), height));
}

juce::Rectangle<int> takeRight (juce::Rectangle<int>& area, int slot, int width, int height)
{
    auto s = area.removeFromRight (juce::jmin (area.getWidth(), slot));
    return s.withSizeKeepingCentre (juce::jmin (s.getWidth(), width), juce::jmin (s.getHeight(), height));
}

void gapLeft (juce::Rectangle<int>& area, int gap) { area.removeFromLeft (juce::jmin (area.getWidth(), gap)); }
void gapRight (juce::Rectangle<int>& area, int gap) { area.removeFromRight (juce::jmin (area.getWidth(), gap)); }

float meterPosition (float gain)
{
    // Written as a negated comparison so that NaN also reads as silence.
    if (! (gain > 0.0001f))
        return 0.0f;
    // Maps -60..0 dB onto 0..1: a gain of 0.1 is -20 dB and gives about 0.67. Gains above 1 stay
    // at full scale.
    return juce::jlimit (0.0f, 1.0f, (juce::jmax (20.0f * std::log10 (gain), -60.0f) + 60.0f) / 60.0f);
}

} // namespace

void TrackHeaderComponent::LazyCatalogComboBox::showPopup()
{
    // The hook runs before the base class opens the list, so it can still change the items that
    // are about to be shown.
    if (onBeforePopup)
        onBeforePopup();
    juce::ComboBox::showPopup();
}

TrackHeaderComponent::TrackHeaderComponent (int index) : trackIndex (index), trackName ("Track " + juce::String (index + 1))
{
    nameLabel.setText (trackName, juce::dontSendNotification);
    nameLabel.setFont (juce::Font (11.0f, juce::Font::bold));
    nameLabel.setColour (juce::Label::textColourId, juce::Colour (0xffe6e6ec));
    nameLabel.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    nameLabel.setJustificationType (juce::Justification::centredLeft);
    // A minimum scale of 1 keeps the letters at full width; a name that is too long is shortened
    // instead of squeezed.
    nameLabel.setMinimumHorizontalScale (1.0f);
    // Editing starts on a double click only, and leaving the editor by losing focus keeps the
    // typed text.
    nameLabel.setEditable (false, true, false);
    // Runs for edits made in the label. setTrackName and refreshFromTree set the text without
    // notification and so never report nameEdited.
    nameLabel.onTextChange = [this] {
        trackName = nameLabel.getText();
        listeners.call ([this] (Listener& l) { l.nameEdited (this, trackName); });
        syncStateToTree();
    };
    // The header takes the name's clicks (select, right-click menu, double-click to rename); the
    // editor a rename opens still takes its own.
    nameLabel.setInterceptsMouseClicks (false, true);
    addAndMakeVisible (nameLabel);

    instrumentCombo.setTextWhenNothingSelected ("Select Instrument...");
    instrumentCombo.addItem ("Default (Sine)", 1);
    instrumentCombo.setSelectedId (1, juce::dontSendNotification);
    instrumentCombo.onBeforePopup = [this] { rebuildInstrumentMenu (true); };
    instrumentCombo.onChange = [this] { handleInstrumentChoice(); };
    addAndMakeVisible (instrumentCombo);

    // addChildComponent leaves these hidden, since which of them belong on the header depends on
    // the kind of track and, for the plugin and synth buttons, on more than that.
    for (auto* c : { (juce::Component*) &pluginEditorButton, (juce::Component*) &synthControlsButton,
                     (juce::Component*) &inputChannelCombo, (juce::Component*) &vocalFxButton,
                     (juce::Component*) &importAudioButton, (juce::Component*) &expandButton,
                     (juce::Component*) &recordButton, (juce::Component*) &overdubButton,
                     (juce::Component*) &inputMonitorButton, (juce::Component*) &muteButton,
                     (juce::Component*) &soloButton })
        addChildComponent (c);

    styleChildren();

    // The field is set before anything else, because paintMeter and syncStateToTree both read it
    // and not the button.
    muteButton.onClick = [this] {
        muted = muteButton.getToggleState();
        repaint (meterBounds.expanded (1)); // a muted MIDI track's meter goes dark
        listeners.call ([this] (Listener& l) { l.muteToggled (this, muted); });
        syncStateToTree();
    };
    soloButton.onClick = [this] {
        soloed = soloButton.getToggleState();
        listeners.call ([this] (Listener& l) { l.soloToggled (this, soloed); });
        syncStateToTree();
    };

    volumeSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    volumeSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The slider holds a fader position from 0 to 1, not a gain. Gains are converted on the way
    // out in onValueChange and on the way in from the node, so a raw gain must not be passed to
    // setValue.
    volumeSlider.setRange (0.0, 1.0, 0.0);
    volumeSlider.setScrollWheelEnabled (false);
    volumeSlider.setValue (gainToFaderPosition (0.8f), juce::dontSendNotification);
    // Position 0.75 is unity gain in the track fader law.
    volumeSlider.setDoubleClickReturnValue (true, 0.75);
    volumeSlider.onValueChange = [this] {
        const float gain = faderPositionToGain ((float) volumeSlider.getValue());
        updateVolumeTooltip();
        reportMixChange (IDs::volume, gain);
    };
    addAndMakeVisible (volumeSlider);

    panSlider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    panSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    panSlider.setRange (-1.0, 1.0, 0.01);
    panSlider.setScrollWheelEnabled (false);
    panSlider.setValue (0.0, juce::dontSendNotification);
    panSlider.setDoubleClickReturnValue (true, 0.0);
    panSlider.onValueChange = [this] { reportMixChange (IDs::pan, (float) panSlider.getValue()); };
    addAndMakeVisible (panSlider);

    for (auto* slider : { &volumeSlider, &panSlider })
        slider->onRightClick = [this] { showContextMenu(); };

    // One drag is one mix gesture; a reset or key step without a drag is one on its own.
    for (auto [slider, property] : { std::pair (&volumeSlider, &IDs::volume), std::pair (&panSlider, &IDs::pan) })
    {
        // The property is captured by its own initialiser because a structured binding cannot be
        // captured by plain name in every C++ standard. It points to a shared identifier, not to
        // the temporary pair, so it stays valid after the loop.
        slider->onDragStart = [this, property = property] {
            mixSliderDragging = true;
            listeners.call ([this, property] (Listener& l) { l.mixGestureStarted (this, *property); });
        };
        slider->onDragEnd = [this] { mixSliderDragging = false; };
    }

    // setFadersDimmed puts these same four colours back when the dimming ends, so a change here
    // has to be made there too.
    volumeSlider.setColour (juce::Slider::trackColourId, juce::Colour (0xff007acc));
    volumeSlider.setColour (juce::Slider::thumbColourId, juce::Colour (0xff1e90ff));
    panSlider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xffe67e22));
    panSlider.setColour (juce::Slider::thumbColourId, juce::Colour (0xffe6e6ec));
    panSlider.setTooltip (panTooltip);
    updateVolumeTooltip();

    updateInputMonitorButton();
    refreshInputChannelList();
    applyTrackKind();
    // The column shows a dozen headers, each of twenty-odd controls; a frame that changes none of
    // them (a scroll, a full repaint) copies their pictures instead of drawing them again. Every
    // change to what a header shows repaints it or the control it is on. Opaque, with the list's
    // colour in its corners, a picture holds exactly the pixels the column would show.
    setOpaque (true);
    setBufferedToImage (true);
}

TrackHeaderComponent::~TrackHeaderComponent()
{
    // Detaches before the members go, so that neither a node change nor a popup hook, which
    // captures this, can call into a header that is being torn down.
    if (trackTree.isValid())
        trackTree.removeListener (this);
    listeners.clear();
    instrumentCombo.onBeforePopup = nullptr;
    inputChannelCombo.onBeforePopup = nullptr;
}

void TrackHeaderComponent::updateVolumeTooltip()
{
    // While the faders are dimmed their tooltip explains the dimming, and a value change must not
    // overwrite it. setFadersDimmed calls this again once the flag is off.
    if (! fadersDimmed)
        volumeSlider.setTooltip ("Track Volume (" + formatGainAsDecibels (faderPositionToGain ((float) volumeSlider.getValue()))
                                 + ", double-click for 0.0 dB)");
}

void TrackHeaderComponent::reportMixChange (const juce::Identifier& property, float value)
{
    // A change outside a drag, such as a double-click reset, has had no onDragStart, so its
    // gesture is announced here. During a drag the start was already reported, and the many value
    // changes that follow belong to that one gesture.
    if (! mixSliderDragging)
        listeners.call ([this, &property] (Listener& l) { l.mixGestureStarted (this, property); });

    // The listeners come first because one of them may write the node itself; the write below then
    // finds the value in place and does nothing. Its fallback of -100 lies outside both the gain
    // and the pan range, so a node without the property always gets it.
    if (property == IDs::volume)
        listeners.call ([this, value] (Listener& l) { l.volumeChanged (this, value); });
    else
        listeners.call ([this, value] (Listener& l) { l.panChanged (this, value); });

    // A header on its own, with no project behind its listener, keeps the node in step itself.
    if (trackTree.isValid() && (double) trackTree.getProperty (property, -100.0) != (double) value)
        trackTree.setProperty (property, value, nullptr);
}

void TrackHeaderComponent::setTrackTree (juce::ValueTree tree)
{
    // The listener comes off before the assignment and goes on after it, so the header hears the
    // new node only. An invalid tree leaves it listening to nothing, with the controls keeping
    // their last values.
    if (trackTree.isValid())
        trackTree.removeListener (this);
    trackTree = tree;
    if (trackTree.isValid())
    {
        trackTree.addListener (this);
        refreshFromTree();
    }
}

void TrackHeaderComponent::setSelected (bool shouldBeSelected)
{
    if (selected != shouldBeSelected)
    {
        selected = shouldBeSelected;
        repaint();
    }
}

void TrackHeaderComponent::setTrackColour (juce::Colour colour)
{
    trackColour = colour;
    repaint();
}

void TrackHeaderComponent::setTrackName (const juce::String& newName)
{
    trackName = newName;
    // Without notification, so a name set by the program is written to the node but not reported
    // as a user's edit.
    nameLabel.setText (newName, juce::dontSendNotification);
    syncStateToTree();
    repaint();
}

void TrackHeaderComponent::setTrackIndex (int index)
{
    trackIndex = index;
    // Numbered names follow the position: with index 4, "Track 2" becomes "Track 5". Names with
    // another beginning stay as they are.
    if (trackName.startsWith ("Track "))
        setTrackName ("Track " + juce::String (index + 1));
    repaint();
}

void TrackHeaderComponent::setIsAudioTrack (bool audio)
{
    // Lifts any dimming on the way to an audio track, where setFadersDimmed turns down requests to
    // dim.
    if (audio)
        setFadersDimmed (false);
    if (audio != isAudioTrack)
    {
        isAudioTrack = audio;
        // The two kinds fill the rows with different controls, so a change of kind needs a new
        // layout as well as a repaint.
        applyTrackKind();
        resized();
        repaint();
        return;
    }
    applyTrackKind();
}

void TrackHeaderComponent::setMeterLevels (float level, float peak)
{
    const float levelPos = meterPosition (level), peakPos = meterPosition (peak);
    // Rises at once and falls by a fixed share per call, the peak more slowly than the level. From
    // 1, a silent input gives levels of 0.84, then about 0.71, and peaks of 0.92, then about 0.85.
    // The speed of the fall therefore depends on how often this is called.
    float newLevel = levelPos > meterLevel ? levelPos : meterLevel * 0.84f;
    float newPeak = peakPos > meterPeak ? peakPos : meterPeak * 0.92f;
    // A shrinking share never reaches zero by itself, so small remainders are cut off. A level
    // that falls from 1 gets to zero on the 32nd silent call.
    if (newLevel < 0.004f)
        newLevel = 0.0f;
    if (newPeak < 0.004f)
        newPeak = 0.0f;

    // The last step to zero can be too small to count as movement, for example 0.0045 to 0, yet it
    // must be painted or a trace of the meter would remain.
    const bool fellToZero = (newLevel == 0.0f && meterLevel > 0.0f) || (newPeak == 0.0f && meterPeak > 0.0f);
    // On a 42-pixel meter 0.006 is about a quarter of a pixel, so smaller steps would not show.
    const bool moved = std::abs (newLevel - meterLevel) > 0.006f || std::abs (newPeak - meterPeak) > 0.006f;

    // Small steps are stored too, so a silent track falls all the way to zero; they only skip the repaint.
    meterLevel = newLevel;
    meterPeak = newPeak;
    if (moved || fellToZero)
        repaint (meterBounds.expanded (1));
}

void TrackHeaderComponent::setTakeInfo (int count, int active, const std::vector<int>& ratings)
{
    const int n = juce::jmax (count, 0);
    // The active take counts from 1, and 0 means there are no takes. With three takes, 7 becomes 3
    // and 0 becomes 1.
    const int newActive = n > 0 ? juce::jmin (n, juce::jmax (active, 1)) : 0;
    std::vector<int> states ((size_t) n, 0);
    // Only the sign of a rating matters to the chips. Takes beyond the end of the ratings list
    // count as unrated.
    for (size_t i = 0; i < states.size() && i < ratings.size(); ++i)
        states[i] = ratings[i] > 0 ? 1 : (ratings[i] < 0 ? -1 : 0);

    // An unchanged description stops here, which spares the header's buffered picture a redraw.
    if (n == takeCount && newActive == activeTake && states == takeStates)
        return;
    const bool countChanged = n != takeCount;
    takeCount = n;
    activeTake = newActive;
    takeStates = std::move (states);
    // The hovered chip may no longer exist when there are fewer takes.
    if (hoveredTakeChip >= takeCount)
        hoveredTakeChip = -1;
    // The chips share their row with the instrument list, so a new count changes the width of
    // both. New ratings or another active take only need the repaint.
    if (countChanged)
        resized();
    repaint();
}

void TrackHeaderComponent::setFadersDimmed (bool shouldDim)
{
    const bool dim = shouldDim && ! isAudioTrack;
    if (dim == fadersDimmed)
        return;
    // The flag has to change before the tooltips are set, since updateVolumeTooltip does nothing
    // while it is on. The sliders only look dimmed; they are not disabled here and still report
    // changes.
    fadersDimmed = dim;
    const float alpha = dim ? 0.45f : 1.0f;
    volumeSlider.setAlpha (alpha);
    panSlider.setAlpha (alpha);
    const auto dimTrack = juce::Colour (0xff686874).withAlpha ((juce::uint8) 0x8c);
    const auto dimThumb = juce::Colour (0xffa6a6b2).withAlpha ((juce::uint8) 0xa6);
    volumeSlider.setColour (juce::Slider::trackColourId, dim ? dimTrack : juce::Colour (0xff007acc));
    volumeSlider.setColour (juce::Slider::thumbColourId, dim ? dimThumb : juce::Colour (0xff1e90ff));
    panSlider.setColour (juce::Slider::rotarySliderFillColourId, dim ? dimTrack : juce::Colour (0xffe67e22));
    panSlider.setColour (juce::Slider::thumbColourId, dim ? dimThumb : juce::Colour (0xffe6e6ec));
    if (dim)
    {
        volumeSlider.setTooltip (dimmedTooltip);
        panSlider.setTooltip (dimmedTooltip);
    }
    else
    {
        updateVolumeTooltip();
        panSlider.setTooltip (panTooltip);
    }
    volumeSlider.repaint();
    panSlider.repaint();
    repaint();
}

void TrackHeaderComponent::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // A tree listener also hears changes in the node's children, which are not this track's own
    // properties. Synth macro changes are skipped so that they do not trigger a full refresh.
    if (tree != trackTree || Project::isSynthMacroProperty (property))
        return;
    refreshFromTree();
}

void TrackHeaderComponent::refreshFromTree()
{
    if (! trackTree.isValid())
        return;

    // The kind is settled first, because the rest of the refresh reads either the audio properties
    // or the instrument ones.
    const bool audio = Project::isAudioTrack (trackTree);
    if (audio != isAudioTrack)
    {
        isAudioTrack = audio;
        applyTrackKind();
        resized();
    }
    else
    {
        applyTrackKind();
    }

    const auto storedName = trackTree.getProperty (IDs::name).toString();
    // An empty or absent name keeps the one on show.
    if (storedName.isNotEmpty())
    {
        trackName = storedName;
        nameLabel.setText (trackName, juce::dontSendNotification);
    }

    muted = (bool) trackTree.getProperty (IDs::mute, false);
    soloed = (bool) trackTree.getProperty (IDs::solo, false);
    muteButton.setToggleState (muted, juce::dontSendNotification);
    soloButton.setToggleState (soloed, juce::dontSendNotification);

    // Without a stored volume or pan the slider keeps its present value, so a new node does not
    // reset the faders.
    if (trackTree.hasProperty (IDs::volume))
    {
        volumeSlider.setValue (gainToFaderPosition ((float) trackTree.getProperty (IDs::volume)), juce::dontSendNotification);
        updateVolumeTooltip();
    }
    if (trackTree.hasProperty (IDs::pan))
        panSlider.setValue ((double) trackTree.getProperty (IDs::pan), juce::dontSendNotification);

    if (isAudioTrack)
    {
        audioArmed = (bool) trackTree.getProperty (IDs::armed, false);
        recordButton.setToggleState (audioArmed, juce::dontSendNotification);
        // Stored numbers are brought into range before use: a monitor mode of 7 becomes 2, an
        // absent one becomes 1, and a negative input channel becomes 0.
        monitorMode = juce::jlimit (0, 2, (int) trackTree.getProperty (IDs::monitorMode, 1));
        updateInputMonitorButton();
        inputChannel = juce::jmax (0, (int) trackTree.getProperty (IDs::inputChannel, 0));
        stereoInput = (bool) trackTree.getProperty (IDs::stereoInput, false);
        refreshInputChannelList();
        repaint();
        return;
    }

    const auto id = Project::trackInstrumentId (trackTree);
    const auto kitName = trackTree.getProperty (IDs::mpcKitName).toString();
    const auto kitPath = trackTree.getProperty (IDs::mpcKitPath).toString();
    // Compared before the fields are overwritten below, since afterwards there would be nothing
    // left to tell a change by.
    const bool kitChanged = kitName != mpcKitName || kitPath != mpcKitPath;
    const bool idChanged = id != instrumentId;
    mpcKitName = kitName;
    mpcKitPath = kitPath;
    instrumentId = id;
    updatePluginEditorButton();
    updateSynthControlsButton();
    // Rebuilding on every property change would be wasteful, so a fader move normally leaves the
    // menu alone. Ids that begin with "gm_program:" or "midi:" are the exception and rebuild it at
    // each refresh.
    if (idChanged || kitChanged || instrumentCombo.getSelectedId() == 0 || id.startsWith ("gm_program:")
        || id.startsWith ("midi:"))
        rebuildInstrumentMenu (false);
    repaint();
}

void TrackHeaderComponent::syncStateToTree()
{
    if (! trackTree.isValid())
        return;

    // Each write notifies this header, whose refresh re-reads the node; so take every value first.
    const auto name = trackName;
    // For example, after a click on mute the field is true while the node still says false. If the
    // name were written first, the refresh it causes would set the field back to false, and the
    // click would be lost without this copy.
    const bool mute = muted, solo = soloed, audio = isAudioTrack, armedNow = audioArmed, stereo = stereoInput;
    const int mode = monitorMode, channel = inputChannel;
    const auto id = instrumentId;

    // A second handle to the same node, so that all writes go to one track even if a callback
    // gives the header another tree.
    auto tree = trackTree;
    // Writes a missing property as well as a different one, so name, mute and solo are present in
    // the node after a sync.
    auto setIfDifferent = [&tree] (const juce::Identifier& property, const juce::var& value) {
        if (! tree.hasProperty (property) || tree.getProperty (property) != value)
            tree.setProperty (property, value, nullptr);
    };
    // Treats a missing property as its fallback, so defaults add nothing to the node: monitor mode
    // 1 is written only over a different stored mode. The fallbacks must match those in
    // refreshFromTree.
    auto setIfValueDiffers = [&tree] (const juce::Identifier& property, const juce::var& value, const juce::var& fallback) {
        if (tree.getProperty (property, fallback) != value)
            tree.setProperty (property, value, nullptr);
    };
    setIfDifferent (IDs::name, name);
    setIfDifferent (IDs::mute, mute);
    setIfDifferent (IDs::solo, solo);
    if (audio)
    {
        setIfValueDiffers (IDs::armed, armedNow, false);
        setIfValueDiffers (IDs::monitorMode, mode, 1);
        setIfValueDiffers (IDs::inputChannel, channel, 0);
        setIfValueDiffers (IDs::stereoInput, stereo, false);
    }
    else if (id.isNotEmpty())
    {
        setIfDifferent (IDs::instrumentId, id);
    }
}

void TrackHeaderComponent::layoutTakeChips (juce::Rectangle<int>& area)
{
    // Cleared before the early returns, so a row without room for chips leaves no old rectangles
    // to paint or click.
    takeChipBounds.clear();
    const int w = area.getWidth();
    if (takeCount < 2 || w < 110)
        return;
    // 76 pixels are held back for the instrument list and the gap beside it.
    const int space = w < 77 ? 0 : w - 76;
    const int n = juce::jmin (takeCount, 6);
    // Each chip needs at least 14 pixels plus a gap of 2, with no gap after the last. If they do
    // not all fit at that size, none are shown: six chips need 94 pixels, so a row of at least
    // 170. Takes past the sixth get no chip.
    if (space < 16 * n - 2)
        return;
    const int largest = n <= 3 ? 20 : (n == 4 ? 18 : 16);
    // With a row of 160 and four takes, space is 84, the even share is 19 and the cap of 18
    // applies. The chips then take 78 pixels at the right end, and the instrument list keeps 78
    // after a gap of 4.
    const int chipWidth = juce::jmax (14, juce::jmin (largest, (space - 2 * n + 2) / n));
    const int total = juce::jmin (w, n * (chipWidth + 2) - 2);
    const int chipHeight = juce::jmin (area.getHeight(), 20);
    const int top = area.getY() + (area.getHeight() - chipHeight) / 2;
    for (int i = 0; i < n; ++i)
        takeChipBounds.push_back ({ area.getX() + w - total + i * (chipWidth + 2), top, chipWidth, chipHeight });
    area.setWidth (w - total - juce::jmin (w - total, 4));
}

void TrackHeaderComponent::resized()
{
    const int W = getWidth(), H = getHeight();
    const int strip = juce::jmin (W, 22);
    // The content starts beside the badge strip. From a height of 88 on it is 80 pixels tall, and
    // the rows of 24, 24 and 22 with two gaps of 4 use 78 of them; extra height stays empty below.
    juce::Rectangle<int> content (strip + 5, 4, juce::jmax (0, W - strip - 10), juce::jmax (0, juce::jmin (H, 88) - 8));

    // Empties the bounds and leaves the visible flag alone, so such a control neither draws nor
    // takes clicks until a later layout gives it room.
    auto hide = [] (juce::Component& c) { c.setBounds ({}); };

    // Row 1
    auto row = content.removeFromTop (juce::jmin (content.getHeight(), 24));
    const int rowHeight = row.getHeight();
    expandButton.setBounds (takeLeft (row, 20, 19, 20));
    gapLeft (row, 2);
    // Controls are cut from the right edge inwards, so the order of these calls is their order on
    // screen from right to left. The name comes last and gets what remains.
    soloButton.setBounds (takeRight (row, 20, 19, 20));
    gapRight (row, 2);
    muteButton.setBounds (takeRight (row, 20, 19, 20));
    gapRight (row, 2);
    if (isAudioTrack)
    {
        inputMonitorButton.setBounds (takeRight (row, 28, 27, 20));
        hide (overdubButton);
    }
    else
    {
        overdubButton.setBounds (takeRight (row, 28, 28, 20));
        hide (inputMonitorButton);
    }
    gapRight (row, 2);
    recordButton.setBounds (takeRight (row, 20, 20, 20));
    gapRight (row, 3);
    nameLabel.setBounds (row.getX(), 4, row.getWidth(), rowHeight);

    // Row 2
    content.removeFromTop (juce::jmin (content.getHeight(), 4));
    row = content.removeFromTop (juce::jmin (content.getHeight(), 24));
    if (isAudioTrack)
    {
        importAudioButton.setBounds (row.removeFromRight (juce::jmin (row.getWidth(), 50)));
        gapRight (row, 3);
        vocalFxButton.setBounds (row.removeFromRight (juce::jmin (row.getWidth(), 28)));
        gapRight (row, 3);
        inputChannelCombo.setBounds (row);
        // Audio tracks show no take chips, and old rectangles would still be painted and clicked.
        takeChipBounds.clear();
        for (auto* c : { (juce::Component*) &instrumentCombo, (juce::Component*) &pluginEditorButton,
                         (juce::Component*) &synthControlsButton })
            hide (*c);
    }
    else
    {
        // Room is given only while the button is visible, so resized has to run again after its
        // visibility changes. The same holds for the synth button below.
        if (pluginEditorButton.isVisible())
        {
            pluginEditorButton.setBounds (row.removeFromRight (juce::jmin (row.getWidth(), 24)));
            gapRight (row, 3);
        }
        else
        {
            hide (pluginEditorButton);
        }
        if (synthControlsButton.isVisible())
        {
            synthControlsButton.setBounds (row.removeFromRight (juce::jmin (row.getWidth(), 34)));
            gapRight (row, 3);
        }
        else
        {
            hide (synthControlsButton);
        }
        layoutTakeChips (row);
        instrumentCombo.setBounds (row);
        for (auto* c : { (juce::Component*) &inputChannelCombo, (juce::Component*) &vocalFxButton,
                         (juce::Component*) &importAudioButton })
            hide (*c);
    }

    // Row 3
    content.removeFromTop (juce::jmin (content.getHeight(), 4));
    row = content.removeFromTop (juce::jmin (content.getHeight(), 22));
    meterBounds = takeRight (row, 44, 42, 9);
    gapRight (row, 4);
    panSlider.setBounds (takeRight (row, 24, 22, 22));
    gapRight (row, 4);
    volumeSlider.setBounds (row);
}

void TrackHeaderComponent::paint (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    g.fillAll (juce::Colour (ArrangementColours::trackList));
    g.setColour (juce::Colour (selected ? 0xff263b54 : 0xff252526));
    g.fillRoundedRectangle (1.0f, 1.0f, (float) W - 2.0f, (float) H - 2.0f, 4.0f);

    // Worked out while painting and read by mouseDown, where a press inside it starts a reorder
    // drag.
    badgeBounds = { 2, 3, W < 22 ? juce::jmax (0, W - 4) : 18, juce::jmax (0, H - 6) };
    const bool pad = ! isAudioTrack && instrumentId == "mpc_pads";
    const auto base = isAudioTrack ? juce::Colour (0xff2196f3) : (pad ? juce::Colour (0xff00d4aa) : trackColour);
    const auto bright = brightenBy (base, 0.25f);
    const auto badge = badgeBounds.toFloat();
    g.setColour (dragging ? bright : base.darker (0.1f));
    g.fillRoundedRectangle (badge, 4.0f);
    g.setColour (bright);
    g.drawRoundedRectangle (badge.reduced (0.5f), 4.0f, 1.0f);

    g.setColour (juce::Colours::white);
    const int hb = juce::jlimit (0, 84, badgeBounds.getHeight());
    const auto number = juce::String (trackIndex + 1);
    // The two-line badge needs the height. A header of 88 has a badge of 82, split into 45 for the
    // number and 37 for the tag; at 41 or less only the number is drawn, centred.
    if ((isAudioTrack || pad) && hb > 41)
    {
        auto area = badgeBounds.withHeight (hb);
        auto upper = area.removeFromTop (juce::jmin (hb, hb / 2 + 4));
        g.setFont (juce::Font (11.0f, juce::Font::bold));
        UI::PaintedText::draw (g, number, upper, juce::Justification::centredBottom, false);
        g.setFont (juce::Font (7.0f, juce::Font::bold));
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xf2));
        UI::PaintedText::draw (g, isAudioTrack ? "AUD" : "SMP", area, juce::Justification::centredTop, false);
    }
    else
    {
        g.setFont (juce::Font (11.5f, juce::Font::bold));
        UI::PaintedText::draw (g, number, badgeBounds, juce::Justification::centred, false);
    }

    paintMeter (g);
    paintTakeChips (g);

    g.setColour (juce::Colour (0xff3f3f46));
    g.fillRect (0, H - 1, W, 1);

    if (selected)
    {
        g.setColour (juce::Colour (0xff007acc).withAlpha ((juce::uint8) 0xd9));
        g.drawRoundedRectangle (1.5f, 1.5f, (float) W - 3.0f, (float) H - 3.0f, 4.0f, 1.4f);
    }
}

void TrackHeaderComponent::paintMeter (juce::Graphics& g)
{
    if (meterBounds.isEmpty())
        return;
    const auto m = meterBounds.toFloat();
    g.setColour (juce::Colour (0xff1e1e1e));
    g.fillRoundedRectangle (m, 2.5f);

    // Mute darkens an instrument track's meter. A muted audio track keeps its meter while it is
    // armed or its monitor mode is not 0, so the input level can still be seen.
    const bool live = ! muted || (isAudioTrack && (audioArmed || monitorMode != 0));
    if (live && (meterLevel > 0.004f || meterPeak > 0.004f))
    {
        const float barWidth = meterLevel * m.getWidth();
        if (barWidth > 0.5f)
        {
            // The colour follows the peak, not the bar's length, and the limits are meter
            // positions, not gains. A peak gain of 0.5 is about -6 dB, or position 0.9, and shows
            // amber.
            const auto colour = meterPeak > 0.97f   ? juce::Colour (0xfff44336)
                                : meterPeak > 0.88f ? juce::Colour (0xffffc107)
                                : isAudioTrack      ? juce::Colour (0xff29b6f6)
                                                    : juce::Colour (0xff4caf50);
            g.setColour (colour);
            g.fillRoundedRectangle (m.withWidth (barWidth), 2.5f);
        }
        // The peak mark is drawn only when it stands clear of the bar's end, and its position is
        // limited so that the 2-pixel mark stays inside the meter.
        if (meterPeak > meterLevel + 0.015f)
        {
            const float p = juce::jlimit (1.0f, m.getWidth() - 1.5f, meterPeak * m.getWidth());
            g.setColour (meterPeak > 0.97f ? juce::Colour (0xfff44336) : juce::Colours::white.withAlpha ((juce::uint8) 0xd9));
            g.fillRect (m.getX() + p - 1.0f, m.getY() + 0.5f, 2.0f, m.getHeight() - 1.0f);
        }
    }
    g.setColour (juce::Colour (0xff3f3f46).withAlpha ((juce::uint8) 0xb2));
    g.drawRoundedRectangle (m, 2.5f, 0.8f);
}

void TrackHeaderComponent::paintTakeChips (juce::Graphics& g)
{
    g.setFont (juce::Font (10.0f, juce::Font::bold));
    for (size_t i = 0; i < takeChipBounds.size(); ++i)
    {
        const auto chip = takeChipBounds[i].toFloat().reduced (0.5f);
        const int s = i < takeStates.size() ? takeStates[i] : 0;
        const bool hovered = (int) i == hoveredTakeChip;
        juce::Colour fill, outline, text;
        float line = 0.9f;
        // Takes count from 1 and chips from 0. The active take's fill wins over the rating
        // colours, so its rating shows in the outline and, when favourable, in the dot drawn
        // below.
        if ((int) i + 1 == activeTake)
        {
            fill = s < 0 ? juce::Colour (0xff007acc).withAlpha ((juce::uint8) 0xa6) : juce::Colour (0xff007acc);
            outline = s > 0 ? juce::Colour (0xff3fc79a)
                            : (s == 0 ? juce::Colour (0xff1e90ff) : juce::Colour (0xffd9534f).withAlpha ((juce::uint8) 0xd9));
            line = s > 0 ? 1.4f : 1.1f;
            text = juce::Colours::white;
        }
        else if (s == 0)
        {
            fill = juce::Colour (hovered ? 0xff3e3e42 : 0xff16171b);
            outline = hovered ? juce::Colour (0xff007acc).withAlpha ((juce::uint8) 0xbf) : juce::Colour (0xff4a4d55);
            text = juce::Colour (hovered ? 0xffe6e6ec : 0xffa6a6b2);
        }
        else if (s < 0)
        {
            fill = juce::Colour (0xff2d2d30).withAlpha (hovered ? 0.5f : 0.32f);
            outline = juce::Colour (0xff3f3f46).withAlpha ((juce::uint8) 0x59);
            line = 0.8f;
            text = juce::Colour (0xff686874).withAlpha ((juce::uint8) 0x8c);
        }
        else
        {
            fill = juce::Colour (0xff10b981).withAlpha (hovered ? 0.3f : 0.18f);
            outline = juce::Colour (0xff10b981).withAlpha ((juce::uint8) 0xe6);
            line = 1.2f;
            text = juce::Colour (0xffe6e6ec);
        }
        g.setColour (fill);
        g.fillRoundedRectangle (chip, 3.5f);
        g.setColour (outline);
        g.drawRoundedRectangle (chip, 3.5f, line);
        g.setColour (text);
        UI::PaintedText::draw (g, juce::String ((int) i + 1), takeChipBounds[i], juce::Justification::centred, false);
        if (s > 0)
        {
            g.setColour (juce::Colour (0xff37c496));
            g.fillEllipse ((float) takeChipBounds[i].getRight() - 4.7f, (float) takeChipBounds[i].getY() + 1.9f, 3.0f, 3.0f);
        }
    }
}

void TrackHeaderComponent::MixSlider::mouseDown (const juce::MouseEvent& e)
{
    // A popup click must not reach the slider, which would take it as the start of a drag and
    // could move the value. The drag, release and double-click handlers make the same test, so the
    // slider never sees part of a gesture whose press it missed.
    if (! e.mods.isPopupMenu())
        juce::Slider::mouseDown (e);
    else if (onRightClick)
        onRightClick();
}

void TrackHeaderComponent::MixSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! e.mods.isPopupMenu())
        juce::Slider::mouseDrag (e);
}

void TrackHeaderComponent::MixSlider::mouseUp (const juce::MouseEvent& e)
{
    // On release the event's modifiers still include the button that was let go, so the same test
    // works here.
    if (! e.mods.isPopupMenu())
        juce::Slider::mouseUp (e);
}

void TrackHeaderComponent::MixSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! e.mods.isPopupMenu())
        juce::Slider::mouseDoubleClick (e);
}

void TrackHeaderComponent::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        showContextMenu();
        return;
    }
    // Chips are tested before the badge, and a click on one never starts a reorder drag.
    for (size_t i = 0; i < takeChipBounds.size(); ++i)
        if (takeChipBounds[i].contains (e.getPosition()))
        {
            // Selecting the header may lead a listener to delete it, so the chip is reported only
            // if the header still exists. The header is reported first, then the take, numbered
            // from 1.
            juce::Component::SafePointer<TrackHeaderComponent> self (this);
            listeners.call ([this] (Listener& l) { l.headerClicked (this); });
            if (self != nullptr)
                listeners.call ([this, i] (Listener& l) { l.takeChipClicked (this, (int) i + 1); });
            return;
        }
    listeners.call ([this] (Listener& l) { l.headerClicked (this); });
    if (badgeBounds.contains (e.getPosition()))
    {
        dragging = true;
        // Screen coordinates, because the header itself may move under the pointer as tracks are
        // reordered, which would shift local ones.
        dragLastScreenY = e.getScreenY();
        repaint();
    }
}

void TrackHeaderComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;
    const int dy = e.getScreenY() - dragLastScreenY;
    if (dy <= -42 || dy >= 42)
    {
        // The next step is measured from here, so each further move needs another 42 pixels. One
        // event asks for at most one place, however far the pointer jumped: 100 pixels down still
        // gives a delta of 1.
        dragLastScreenY = e.getScreenY();
        const int delta = dy < 0 ? -1 : 1;
        listeners.call ([this, delta] (Listener& l) { l.moveRequested (this, delta); });
    }
}

void TrackHeaderComponent::mouseUp (const juce::MouseEvent&)
{
    if (dragging)
    {
        dragging = false;
        repaint();
    }
}

void TrackHeaderComponent::mouseMove (const juce::MouseEvent& e)
{
    int hovered = -1;
    for (size_t i = 0; i < takeChipBounds.size(); ++i)
        if (takeChipBounds[i].contains (e.getPosition()))
            hovered = (int) i;
    // Repaints only when another chip, or none, is under the pointer, so plain movement across the
    // header costs no redraw.
    if (hovered != hoveredTakeChip)
    {
        hoveredTakeChip = hovered;
        setMouseCursor (hovered >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
        repaint();
    }
}

void TrackHeaderComponent::mouseExit (const juce::MouseEvent&)
{
    hoveredTakeChip = -1;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void TrackHeaderComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The label lets clicks through to the header, so its own double-click editing does not start
    // and the editor is opened from here.
    if (nameLabel.getBounds().contains (e.getPosition()))
        nameLabel.showEditor();
}
} // namespace UI
