/*
 * Edits one track's built-in synth in one of two layouts: a waveform choice with seven knobs for
 * the default voice, or an embedded studio panel for presets. The owner pushes values in through
 * showBasicSynth or showStudioSynth, which also set the track number that track-specific reports
 * carry. User edits travel back through public callbacks, each tested for null before it is
 * called. The updating flag mutes default-voice reports while values load, and knobDragging
 * separates passing values from the final one. A timer that runs while a sample source is set
 * feeds the scope and rechecks the Live Mix button.
 */
#include "ui/inspectors/OrvaneSynthInspector.h"

#include "ui/Palette.h"
#include "ui/window/PaintedText.h"
#include "util/ThreadChecks.h"

#include <cmath>
#include <utility>

namespace UI
{
namespace
{
// One default-voice knob: the key sent with its reports, its painted label and its value range.
// Rows are addressed by index, so their order must match basicKnobs and the values array in
// showBasicSynth.
struct BasicRange
{
    const char* key;
    const char* label;
    // fallback serves both as the double-click value and as the replacement for non-finite input.
    // skewCentre is the value at the middle of the knob's travel, and must lie between low and
    // high.
    double low, high, fallback, skewCentre;
};

// Attack, decay, sustain, release, cutoff, LFO rate, LFO depth.
const BasicRange basicRanges[7] = {
    { "defaultSynthAttack", "ATK", 0.001, 2.0, 0.001, 0.2 },   { "defaultSynthDecay", "DEC", 0.005, 4.0, 0.15, 0.4 },
    { "defaultSynthSustain", "SUS", 0.0, 1.0, 0.8, 0.5 },      { "defaultSynthRelease", "REL", 0.01, 5.0, 0.2, 0.5 },
    { "defaultSynthCutoff", "CUT", 50.0, 20000.0, 16000.0, 1000.0 }, { "defaultSynthLfoRate", "LFO", 0.0, 20.0, 5.0, 4.0 },
    { "defaultSynthLfoDepth", "DEPTH", 0.0, 1.0, 0.0, 0.5 },
};

// Finiteness is tested first because a NaN would pass through jlimit unchanged. For the cutoff
// row, 30000 becomes the limit 20000, but infinity becomes the fallback 16000.
float clampOr (float value, const BasicRange& range)
{
    return (float) (std::isfinite (value) ? juce::jlimit (range.low, range.high, (double) value) : range.fallback);
}
} // namespace

OrvaneSynthInspector::OrvaneSynthInspector (SynthUserPresets presetStore) : studio (std::move (presetStore))
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Focused from the arrangement's synth button, so the computer keys audition the sound.
    setWantsKeyboardFocus (true);
    // Added hidden: the show methods decide whether the studio or the default-voice controls
    // appear.
    addChildComponent (studio);
    installStudioCallbacks();

    liveMixButton.setTooltip ("Play the song through the track instruments, so these edits are heard.");
    liveMixButton.onClick = [this]
    {
        // The owner acts first, then the query is asked again, so the button disappears at once if
        // the song has switched to the track instruments.
        if (onLiveMixRequested != nullptr)
            onLiveMixRequested();
        updateLiveMixButton();
    };
    addChildComponent (liveMixButton);

    previewButton.setTooltip ("Hold to play a note (or a triad) on this track's instrument.");
    // onStateChange also fires when the mouse enters or leaves, so the handler compares the
    // pressed state with previewIndicator and acts on a real press or release.
    previewButton.onStateChange = [this]
    {
        const bool down = previewButton.isDown();
        if (down == previewIndicator)
            return;
        // Note 60 is middle C. The last argument asks for a held note, which the release below
        // ends through onPreviewNoteOff.
        if (down && onPreviewNoteOn != nullptr)
            onPreviewNoteOn (trackIndex, 60, triadToggle.getToggleState(), true);
        else if (! down && onPreviewNoteOff != nullptr)
            onPreviewNoteOff (trackIndex);
        setPreviewIndicator (down);
    };
    addAndMakeVisible (previewButton);
    triadToggle.setTooltip ("Play a major triad instead of one note.");
    addAndMakeVisible (triadToggle);

    const char* waveforms[] = { "Sine", "Triangle", "Saw", "Square" };

    // Item ids start at 1 because a ComboBox uses id 0 for "nothing selected". These ids are what
    // onWaveformChanged reports.
    for (int i = 0; i < 4; ++i)
        waveformChoice.addItem (waveforms[i], i + 1);

    waveformChoice.setTooltip ("Waveform of the track's default voice.");
    waveformChoice.onChange = [this]
    {
        if (!updating && onWaveformChanged != nullptr)
            onWaveformChanged (trackIndex, waveformChoice.getSelectedId());
    };
    addChildComponent (waveformChoice);

    popOutButton.setTooltip ("Show the synth inspector in a window of its own, or dock it back.");
    popOutButton.onClick = [this]
    {
        // Sends the state being asked for, not the present one. poppedOut and the button text
        // change when setPoppedOut is called.
        if (onPopOutToggled != nullptr)
            onPopOutToggled (!poppedOut);
    };
    addAndMakeVisible (popOutButton);

    for (int i = 0; i < 7; ++i)
    {
        const auto& range = basicRanges[i];
        auto knob = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
        // An interval of 0 makes the knob continuous. The range must be set before the skew, which
        // is worked out from the current limits.
        knob->setRange (range.low, range.high, 0.0);
        // Gives low values more travel: the cutoff knob reads 1000 at its middle, where a linear
        // one would read 10025.
        knob->setSkewFactorFromMidPoint (range.skewCentre);
        knob->setDoubleClickReturnValue (true, range.fallback);
        knob->setTextBoxStyle (juce::Slider::TextBoxBelow, true, 56, 14);
        knob->setName (range.label);
        // Of the seven rows, cutoff alone exceeds 100 and shows whole numbers. The others need
        // three decimals, since attack goes down to 0.001.
        knob->setNumDecimalPlacesToDisplay (range.high > 100.0 ? 0 : 3);
        knob->setTooltip (juce::String (range.label) + " of the default voice (double-click to reset).");
        knob->onDragStart = [this, i] { knobDragging[(size_t) i] = true; };
        knob->onValueChange = [this, i] { basicKnobMoved (i); };
        knob->onDragEnd = [this, i] { basicKnobReleased (i); };
        addChildComponent (*knob);
        // The undo helper is given a reference to the slider. Moving the unique_ptr into
        // basicKnobs afterwards leaves the slider at the same address.
        basicSteps[(size_t) i] = std::make_unique<SliderUndoSteps> (*knob, [this]
        {
            if (! updating && onDefaultParamGestureStarted != nullptr)
                onDefaultParamGestureStarted (trackIndex);
        });
        basicKnobs[(size_t) i] = std::move (knob);
    }
}

// Loads the default voice and switches to the basic layout in one step, without going through
// setLayoutForms. Each value is clamped to its row's range on the way in.
void OrvaneSynthInspector::showBasicSynth (int track, const juce::String& name, int waveform, float attack, float decay,
                                           float sustain, float release, float cutoff, float lfoRate, float lfoDepth)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Holds until the method returns and then restores the earlier value, so a handler that runs
    // meanwhile sends no edit back to the owner.
    const juce::ScopedValueSetter<bool> quiet (updating, true);
    trackIndex = track;
    trackName = name;
    basicLayout = true;
    studio.setVisible (false);
    // Out-of-range waveforms take the nearest item: 0 shows Sine and 9 shows Square.
    waveformChoice.setSelectedId (juce::jlimit (1, 4, waveform), juce::dontSendNotification);
    const float values[7] = { attack, decay, sustain, release, cutoff, lfoRate, lfoDepth };

    // A knob under the user's hand keeps its position. Otherwise a refresh arriving in mid-drag
    // would pull it back to an older value.
    for (size_t i = 0; i < 7; ++i)
        if (!knobDragging[i])
            basicKnobs[i]->setValue (clampOr (values[i], basicRanges[i]), juce::dontSendNotification);

    waveformChoice.setVisible (true);

    for (auto& knob : basicKnobs)
        knob->setVisible (true);

    // Called directly because a change of layout or title leaves the component's own size alone,
    // which would trigger no layout by itself.
    resized();
    repaint();
}

OrvaneSynthInspector::~OrvaneSynthInspector()
{
    // Ends the ticks before the members that timerCallback reads are destroyed.
    stopTimer();
}

// Switching to the basic form hides the studio but does not reveal the waveform choice or knobs;
// showBasicSynth does that when it has values for them.
void OrvaneSynthInspector::setLayoutForms (bool basic)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    basicLayout = basic;
    studio.setVisible (! basic);

    if (!basic)
    {
        waveformChoice.setVisible (false);

        for (auto& knob : basicKnobs)
            knob->setVisible (false);
    }
    resized();
}

// Relays the studio's callbacks to the public ones. Each lambda looks up its target when it fires,
// so the owner may set or replace callbacks after construction. Macro and preset reports pass
// through unchanged, while instrument, deep and drum reports gain the current trackIndex.
void OrvaneSynthInspector::installStudioCallbacks()
{
    studio.onMacroChanging = [this] (int macro, float value)
    {
        if (onMacroChanging != nullptr)
            onMacroChanging (macro, value);
    };
    studio.onMacroChanged = [this] (int macro, float value)
    {
        if (onMacroChanged != nullptr)
            onMacroChanged (macro, value);
    };
    studio.onMacroGestureStarted = [this] (int macro)
    {
        if (onMacroGestureStarted != nullptr)
            onMacroGestureStarted (macro);
    };
    studio.onMacrosReset = [this]
    {
        if (onMacrosReset != nullptr)
            onMacrosReset();
    };
    studio.onPresetChosen = [this] (const juce::String& id)
    {
        if (onPresetChosen != nullptr)
            onPresetChosen (id);
    };
    studio.onInstrumentChosen = [this] (const juce::String& id)
    {
        if (onInstrumentChosen != nullptr)
            onInstrumentChosen (trackIndex, id);
    };
    studio.onUserPresetLoaded = [this] (const juce::String& baseId, std::array<float, 8> macros, const juce::String& id)
    {
        if (onUserPresetLoaded != nullptr)
            onUserPresetLoaded (baseId, macros, id);
    };
    studio.onDeepParamChanging = [this] (const juce::String& name, float value)
    {
        if (onDeepParamChanging != nullptr)
            onDeepParamChanging (trackIndex, name, value);
    };
    studio.onDeepParamChanged = [this] (const juce::String& name, float value)
    {
        if (onDeepParamChanged != nullptr)
            onDeepParamChanged (trackIndex, name, value);
    };
    // Spreads the settings struct into separate arguments. Their order must match the public
    // callback's declaration, because the float arguments could be swapped without a compile
    // error.
    studio.onDrumVoiceChanging = [this] (int voice, const hxv::DrumVoiceSettings& v)
    {
        if (onDrumVoiceChanging != nullptr)
            onDrumVoiceChanging (trackIndex, voice, v.model, v.tuneSemi, v.decayScale, v.snapAmt, v.toneOffset, v.levelDb, v.pan);
    };
    studio.onDrumVoiceChanged = [this] (int voice, const hxv::DrumVoiceSettings& v)
    {
        if (onDrumVoiceChanged != nullptr)
            onDrumVoiceChanged (trackIndex, voice, v.model, v.tuneSemi, v.decayScale, v.snapAmt, v.toneOffset, v.levelDb, v.pan);
    };
    studio.onDeepParamGestureStarted = [this]
    {
        if (onDeepParamGestureStarted != nullptr)
            onDeepParamGestureStarted (trackIndex);
    };
    studio.onDrumVoiceGestureStarted = [this]
    {
        if (onDrumVoiceGestureStarted != nullptr)
            onDrumVoiceGestureStarted (trackIndex);
    };
    // The bool is ignored and the state is read again through isTallLayout, which also takes the
    // basic layout into account.
    studio.onDeepToggled = [this] (bool)
    {
        if (onPreferredHeightChanged != nullptr)
            onPreferredHeightChanged();
        if (onLayoutChanged != nullptr)
            onLayoutChanged (isTallLayout());
    };
}

// The track number is stored before the studio is filled, so a report raised during show would
// already carry the new track.
void OrvaneSynthInspector::showStudioSynth (int track, const juce::String& name, const juce::String& instrumentId,
                                            const std::array<float, 8>& macros,
                                            const std::array<float, 8>& presetDefaults, bool modified)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    trackIndex = track;
    trackName = name;
    setLayoutForms (false);
    studio.show (track, instrumentId, macros, presetDefaults, modified);
    updateLiveMixButton();
    repaint();
}

void OrvaneSynthInspector::setAiMacroBaseline (const std::array<float, 8>& values, bool valid, const juce::String& source)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    studio.setAiMacroBaseline (values, valid, source);
}

void OrvaneSynthInspector::setDeepParamValues (const std::map<juce::String, float>& values)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    studio.setDeepParamValues (values);
}

void OrvaneSynthInspector::setDrumVoice (int voice, int model, float tuneSemi, float decayScale, float snapAmt,
                                         float toneOffset, float levelDb, float pan)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    studio.setDrumVoice (voice, model, tuneSemi, decayScale, snapAmt, toneOffset, levelDb, pan);
}

// Clearing scopeHasSignal keeps the previous source's samples from being drawn before the first
// tick. A null source stops the timer, and with it the regular recheck of the Live Mix button.
void OrvaneSynthInspector::setScopeSampleSource (ScopeSampleSource source)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    scopeSource = std::move (source);
    scopeHasSignal = false;
    if (scopeSource != nullptr)
        startTimerHz (30);
    else
        stopTimer();
    repaint();
}

void OrvaneSynthInspector::setLiveMixActiveQuery (std::function<bool()> query)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    liveMixActive = std::move (query);
    updateLiveMixButton();
}

// Without a query the button stays hidden. Its own visibility serves as the remembered state, so
// the layout is redone on a change and not on every timer tick.
void OrvaneSynthInspector::updateLiveMixButton()
{
    // Only offered while the song plays from its rendered file, where edits here are not heard.
    const bool offered = liveMixActive != nullptr && ! liveMixActive();
    if (liveMixButton.isVisible() != offered)
    {
        liveMixButton.setVisible (offered);
        resized();
    }
}

void OrvaneSynthInspector::refreshAccentColours()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    previewButton.setColour (juce::TextButton::buttonColourId,
                             previewIndicator ? juce::Colour (0xffffb74d) : Palette::colour (Palette::panelBackground).brighter (0.15f));
    repaint();
}

// Skips fetching samples while the component is not showing. When the source returns false, the
// buffer is kept but paint draws no trace.
void OrvaneSynthInspector::timerCallback()
{
    if (scopeSource == nullptr || ! shownOnTick.isShowing (*this))
        return;
    scopeHasSignal = scopeSource (scope.data(), (int) scope.size());
    // Comes before scopeBounds is read, because showing or hiding the button moves the preview
    // button from which the scope's place is derived.
    updateLiveMixButton();
    repaint (scopeBounds());
}

bool OrvaneSynthInspector::keyPressed (const juce::KeyPress& key)
{
    // A row of the computer keyboard as one octave from middle C.
    static const juce::String keys = "awsedftgyhujk";
    // The position in the string is the semitone offset: "a" gives 0 and note 60, "w" gives 61,
    // and "k" gives 12 and note 72. Lower-casing keeps the keys working with caps lock on.
    const int offset = keys.indexOfChar (juce::CharacterFunctions::toLowerCase (key.getTextCharacter()));
    // Returning false leaves the key unused, so shortcuts with a modifier can still reach other
    // components.
    if (offset < 0 || key.getModifiers().isAnyModifierKeyDown() || onNoteAudition == nullptr)
        return false;
    onNoteAudition (trackIndex, 60 + offset);
    return true;
}

// Reports every move as Changing. A move outside a drag also reports Changed at once, since no
// release will follow to do it.
void OrvaneSynthInspector::basicKnobMoved (int index)
{
    if (updating)
        return;

    const juce::String key (basicRanges[index].key);
    const auto value = (float) basicKnobs[(size_t) index]->getValue();
    // The owner's Changing callback may delete this inspector. The key and value are therefore
    // copied first, and safeThis is tested before any member is read again.
    const juce::Component::SafePointer<OrvaneSynthInspector> safeThis (this);

    if (onDefaultParamChanging != nullptr)
        onDefaultParamChanging (trackIndex, key, value);

    if (safeThis != nullptr && !knobDragging[(size_t) index] && onDefaultParamChanged != nullptr)
        onDefaultParamChanged (trackIndex, key, value);
}

void OrvaneSynthInspector::basicKnobReleased (int index)
{
    // The exchange clears the drag flag even while updating is set, so it cannot stick. Without a
    // drag in progress nothing is sent, which avoids a second Changed. A drag thus gives a run of
    // Changing calls, then one Changed with the final value.
    if (!std::exchange (knobDragging[(size_t) index], false) || updating)
        return;

    if (onDefaultParamChanged != nullptr)
        onDefaultParamChanged (trackIndex, basicRanges[index].key, (float) basicKnobs[(size_t) index]->getValue());
}

// The box starts 100 pixels left of the preview button and is 92 wide, leaving a gap of 8. paint
// and timerCallback share it, so the repainted area matches the drawn one.
juce::Rectangle<int> OrvaneSynthInspector::scopeBounds() const
{
    return { previewButton.getX() - 100, previewButton.getY(), 92, previewButton.getHeight() };
}

// Slices the header from the right, so the order of the calls is the order of the buttons.
// Whatever remains of the header is room for the title and, in a narrow basic layout, the waveform
// choice.
void OrvaneSynthInspector::resized()
{
    constexpr int choiceWidth = 110, minChoiceWidth = 76, knobWidth = 64, valueWidth = 56;
    auto area = getLocalBounds().reduced (8, 4);
    auto header = area.removeFromTop (24);
    popOutButton.setBounds (header.removeFromRight (70).reduced (0, 2));
    if (liveMixButton.isVisible())
        liveMixButton.setBounds (header.removeFromRight (70).reduced (2, 2));
    triadToggle.setBounds (header.removeFromRight (58).reduced (0, 2));
    previewButton.setBounds (header.removeFromRight (44).reduced (2, 2));

    if (! basicLayout)
    {
        studio.setBounds (area);
        return;
    }

    auto row = area.removeFromTop (juce::jmin (area.getHeight(), 76));

    // A narrow dock moves the waveform choice up beside the title, or else narrows it, so that
    // the knobs keep room for their whole values.
    const int titleWidth = juce::Font (12.5f, juce::Font::bold).getStringWidth (titleText()) + 8;
    const int headerRoom = header.getWidth() - titleWidth;
    // Seven value boxes need 392 pixels, and the full choice with its gap needs 118, so a row
    // under 510 counts as narrow.
    const bool narrow = row.getWidth() - choiceWidth - 8 < 7 * valueWidth;
    waveformInTitleRow = narrow && headerRoom >= minChoiceWidth;

    if (waveformInTitleRow)
    {
        waveformChoice.setBounds (header.removeFromRight (juce::jmin (choiceWidth, headerRoom)).reduced (4, 1));
    }
    else
    {
        // With a 500-pixel row and no room beside the title, the choice shrinks to 500 - 8 - 392 =
        // 100, which leaves each knob 56. It never goes below 76, after which the knobs give way
        // instead.
        const int width = narrow ? juce::jlimit (minChoiceWidth, choiceWidth, row.getWidth() - 8 - 7 * valueWidth) : choiceWidth;
        waveformChoice.setBounds (row.removeFromLeft (width).withSizeKeepingCentre (width, 24));
        row.removeFromLeft (8);
    }

    // Knobs stop growing at 64 pixels; in a tighter row they share the width equally, rounded
    // down.
    const int w = juce::jmin (knobWidth, row.getWidth() / 7);

    for (auto& knob : basicKnobs)
    {
        // Set again on each layout because the box may not be wider than its knob. This can
        // recreate the slider's label, so the font below has to be applied afterwards. A 40-pixel
        // knob gets size 10.4, and from 50 pixels up the size stays at 13.
        knob->setTextBoxStyle (juce::Slider::TextBoxBelow, true, juce::jmin (valueWidth, w), 14);
        // The 12 pixels trimmed from the top are where paint draws the knob's name.
        knob->setBounds (row.removeFromLeft (w).withTrimmedTop (12));

        // The framework's value box font is sized for wider boxes.
        for (auto* child : knob->getChildren())
            if (auto* box = dynamic_cast<juce::Label*> (child))
                box->setFont (juce::Font (juce::jmin (13.0f, (float) w * 0.26f)));
    }
}

// Used by both resized and paint, so the width measured for the layout belongs to the text drawn.
// Without a track name there is no trailing dash.
juce::String OrvaneSynthInspector::titleText() const
{
    return "Synth Inspector" + (trackName.isNotEmpty() ? " - " + trackName : juce::String());
}

// Retargets later reports, which read trackIndex when they fire. The values on show stay as they
// are until a show method replaces them.
void OrvaneSynthInspector::setTrack (int index, const juce::String& name)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    trackIndex = index;
    trackName = name;
    repaint();
}

// Changes the lamp without starting or stopping a note. The preview button's handler compares
// against this same flag to detect a press or release.
void OrvaneSynthInspector::setPreviewIndicator (bool on)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (previewIndicator != on)
    {
        previewIndicator = on;
        refreshAccentColours();
    }
}

void OrvaneSynthInspector::paint (juce::Graphics& g)
{
    g.fillAll (Palette::colour (Palette::panelBackground));
    g.setColour (Palette::colour (Palette::frameOutline));
    g.drawRect (getLocalBounds());
    g.setColour (Palette::colour (Palette::primaryText));
    g.setFont (juce::Font (12.5f, juce::Font::bold));
    auto titleArea = getLocalBounds().reduced (8, 4).removeFromTop (20);

    // When the waveform choice shares the title row, the title ends 4 pixels before it, so a long
    // track name cannot run underneath.
    if (waveformInTitleRow && waveformChoice.isVisible())
        titleArea.setRight (waveformChoice.getX() - 4);

    UI::PaintedText::draw (g, titleText(),
                           titleArea,
                           juce::Justification::centredLeft,
                           true);

    if (scopeSource != nullptr && getWidth() > 420)
    {
        const auto box = scopeBounds().toFloat();
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillRoundedRectangle (box, 3.0f);
        if (scopeHasSignal)
        {
            juce::Path wave;
            for (size_t i = 0; i < scope.size(); ++i)
            {
                // Dividing by size - 1 puts sample 0 on the left edge and sample 511 exactly on
                // the right edge.
                const float x = box.getX() + box.getWidth() * (float) i / (float) (scope.size() - 1);
                // Subtracted because y grows downwards. Samples are clamped to ±1, and the factor
                // 0.45 keeps a 20-pixel box's trace within 9 pixels of its centre.
                const float y = box.getCentreY() - juce::jlimit (-1.0f, 1.0f, scope[i]) * box.getHeight() * 0.45f;
                if (i == 0)
                    wave.startNewSubPath (x, y);
                else
                    wave.lineTo (x, y);
            }
            g.setColour (juce::Colour (0xffffb74d));
            g.strokePath (wave, juce::PathStrokeType (1.0f));
        }
    }

    // The choice's visibility stands for the basic layout here; with the studio on show there are
    // no knob names to draw.
    if (!waveformChoice.isVisible())
        return;

    g.setColour (Palette::colour (Palette::secondaryText));
    g.setFont (juce::Font (9.5f, juce::Font::bold));

    // The names come from setName in the constructor and fill the strip that resized left free
    // above each knob.
    for (const auto& knob : basicKnobs)
        UI::PaintedText::draw (g, knob->getName(), knob->getX(), knob->getY() - 12, knob->getWidth(), 12, juce::Justification::centred);
}
} // namespace UI
