/*
 * Styles the header's buttons and combos, connects them to the listeners, and builds and decodes
 * the input list and the context menu. The header's own fields hold the arm, overdub, monitor,
 * input and expanded state; click handlers change them first and then notify, and some audio
 * settings are also written to trackTree. applyTrackKind shows the controls for an audio or a MIDI
 * track and sets them from those fields. As in the instrument menus, item ids tie each builder to
 * its handler.
 */
#include "ui/arrangement/TrackHeaderComponent.h"

#include "instruments/BuiltInSynthPresets.h"
#include "project/Identifiers.h"
#include "ui/window/PaintedText.h"

namespace UI
{
namespace IDs = Project::IDs;

namespace
{
// The colour is packed as 0xAARRGGBB, the form juce::Colour takes.
struct NamedColour
{
    const char* name;
    juce::uint32 argb;
};

// Order and length matter: the context menu numbers these from 100, with the count 8 in
// buildContextMenu and the upper id 107 in handleContextMenuResult. Adding a colour means changing
// both.
constexpr NamedColour trackColours[] = { { "Teal", 0xff00d4aa },   { "Blue", 0xff2196f3 },  { "Green", 0xff4caf50 },
                                         { "Orange", 0xffff6b00 }, { "Purple", 0xff9c27b0 }, { "Pink", 0xffe91e63 },
                                         { "Amber", 0xffffca28 },  { "Red", 0xfff44336 } };

// Replaces the alpha already in argb: 0x47 is 71 of 255, about 28 percent opaque.
juce::Colour atAlpha (juce::uint32 argb, juce::uint8 alpha) { return juce::Colour (argb).withAlpha (alpha); }

// Sets the same text colour for both toggle states, so the label doesn't change colour with the
// state.
void styleButton (juce::TextButton& b, juce::Colour fill, juce::uint32 text, const juce::String& tip)
{
    b.setColour (juce::TextButton::buttonColourId, fill);
    b.setColour (juce::TextButton::textColourOffId, juce::Colour (text));
    b.setColour (juce::TextButton::textColourOnId, juce::Colour (text));
    b.setTooltip (tip);
}

void styleToggle (juce::TextButton& b, juce::uint32 on, juce::uint32 textOn)
{
    // JUCE flips the state before onClick runs, so the click handlers read the new value from
    // getToggleState.
    b.setClickingTogglesState (true);
    b.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff2d2d30));
    b.setColour (juce::TextButton::buttonOnColourId, juce::Colour (on));
    b.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffa6a6b2));
    b.setColour (juce::TextButton::textColourOnId, juce::Colour (textOn));
}

void styleCombo (juce::ComboBox& c, juce::Colour outline, juce::Colour focus)
{
    c.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff16171b));
    c.setColour (juce::ComboBox::textColourId, juce::Colour (0xffe6e6ec));
    c.setColour (juce::ComboBox::outlineColourId, outline);
    c.setColour (juce::ComboBox::focusedOutlineColourId, focus);
    c.setColour (juce::ComboBox::arrowColourId, focus);
}
} // namespace

void TrackHeaderComponent::styleChildren()
{
    styleButton (pluginEditorButton, atAlpha (0xff00d4aa, 0x47), 0xff18f0c8, "Open/Close Plugin Editor");
    styleButton (synthControlsButton, atAlpha (0xffffb74d, 0x47), 0xffffb74d, "Open/Close Studio Synth Controls");
    styleButton (vocalFxButton, juce::Colour (0x527b1fa2), 0xffe1bee7, "Open Live Vocal FX Insert Chain for this Audio Track");
    // A point smaller than the other buttons', so "+ Audio" fits its narrow slot whole.
    importAudioButton.getProperties().set ("fontSize", 12.0);
    styleButton (importAudioButton, juce::Colour (0x3d2196f3), 0xff90caf9,
                 "Import Audio File... (.wav, .aif, .aiff, .flac, .mp3, .ogg)");
    styleButton (expandButton, juce::Colour (0xff2d2d30), 0xffe6e6ec, {});
    styleToggle (recordButton, 0xfff44336, 0xffffffff);
    styleToggle (overdubButton, 0xffffb74d, 0xff000000);
    overdubButton.setTooltip ("Overdub Arm MIDI / Sample Pad Track [OVR]");
    styleToggle (muteButton, 0xffffc107, 0xff000000);
    muteButton.setTooltip ("Mute track");
    styleToggle (soloButton, 0xff007acc, 0xffffffff);
    soloButton.setTooltip ("Solo track");
    synthControlsButton.getProperties().set ("fontSize", 10.5);
    overdubButton.getProperties().set ("fontSize", 9.5);

    // Clicking one of these leaves keyboard focus where it was. The cast is needed because
    // synthControlsButton is of a derived type and the list must have a single element type.
    for (auto* b : { &pluginEditorButton, (juce::TextButton*) &synthControlsButton, &vocalFxButton, &importAudioButton,
                     &expandButton, &recordButton, &overdubButton, &inputMonitorButton, &muteButton, &soloButton })
        b->setWantsKeyboardFocus (false);

    styleCombo (inputChannelCombo, atAlpha (0xff2196f3, 0x8c), juce::Colour (0xff2196f3));
    inputChannelCombo.setTooltip ("Select Mono or Stereo hardware audio input channel");
    inputChannelCombo.setTextWhenNothingSelected ("In 1 (Mono)");
    // The names are asked for each time the list opens, so it follows a change of audio device.
    inputChannelCombo.onBeforePopup = [this] { refreshInputChannelList(); };
    inputChannelCombo.onChange = [this] { onInputChannelChosen(); };
    styleCombo (instrumentCombo, atAlpha (0xff4a4d55, 0xd9), juce::Colour (0xff18f0c8));

    pluginEditorButton.onClick = [this] { listeners.call ([this] (Listener& l) { l.pluginEditorToggled (this); }); };
    synthControlsButton.onClick = [this] { listeners.call ([this] (Listener& l) { l.synthControlsToggled (this); }); };
    vocalFxButton.onClick = [this] { listeners.call ([this] (Listener& l) { l.vocalFxChainRequested (this); }); };
    importAudioButton.onClick = [this] { listeners.call ([this] (Listener& l) { l.importAudioRequested (this); }); };
    expandButton.onClick = [this] {
        // Runs before the listeners are called, so they receive the new state.
        setExpanded (! expanded);
        listeners.call ([this] (Listener& l) { l.expandToggled (this, expanded); });
    };

    recordButton.onClick = [this] {
        // The two kinds of track keep separate arm flags. Only the audio flag is written to the
        // track here, with no undo manager, so arming is not an undo step.
        if (isAudioTrack)
        {
            audioArmed = recordButton.getToggleState();
            if (trackTree.isValid())
                trackTree.setProperty (IDs::armed, audioArmed, nullptr);
            listeners.call ([this] (Listener& l) { l.recordArmToggled (this, audioArmed); });
        }
        else
        {
            recordArmed = recordButton.getToggleState();
            // Record and overdub exclude each other on a MIDI track. The other button is cleared
            // without notification, and listeners receive only the record call, so they must take
            // overdub as ended.
            if (recordArmed && overdubArmed)
            {
                overdubArmed = false;
                overdubButton.setToggleState (false, juce::dontSendNotification);
            }
            listeners.call ([this] (Listener& l) { l.recordArmToggled (this, recordArmed); });
        }
        repaint();
    };

    overdubButton.onClick = [this] {
        // Overdub has no meaning for an audio track, where applyTrackKind hides this button.
        if (isAudioTrack)
            return;
        overdubArmed = overdubButton.getToggleState();
        // The mirror of the rule in the record handler: arming overdub drops record, and only
        // overdubToggled is sent.
        if (overdubArmed && recordArmed)
        {
            recordArmed = false;
            recordButton.setToggleState (false, juce::dontSendNotification);
        }
        listeners.call ([this] (Listener& l) { l.overdubToggled (this, overdubArmed); });
        repaint();
    };

    inputMonitorButton.onClick = [this] {
        if (! isAudioTrack)
            return;
        // Steps 0, 1, 2 and back to 0, matching the order of the styles in
        // updateInputMonitorButton.
        monitorMode = (monitorMode + 1) % 3;
        updateInputMonitorButton();
        repaint();
        if (trackTree.isValid())
            trackTree.setProperty (IDs::monitorMode, monitorMode, nullptr);
        listeners.call ([this] (Listener& l) { l.inputMonitorModeChanged (this, monitorMode); });
    };
}

// Sets the MIDI arm state from outside without calling listeners. On an audio track the values are
// stored but the buttons are left alone, because the record button shows audioArmed there.
void TrackHeaderComponent::setRecordArmState (bool armed, bool overdub)
{
    recordArmed = armed;
    // Record wins if both are asked for, which keeps the two exclusive.
    overdubArmed = overdub && ! armed;
    if (! isAudioTrack)
    {
        recordButton.setToggleState (recordArmed, juce::dontSendNotification);
        overdubButton.setToggleState (overdubArmed, juce::dontSendNotification);
    }
    repaint();
}

// Changes only the header's look and state; listeners are told by the button's click handler, so a
// caller from code has to handle any follow-up itself.
void TrackHeaderComponent::setExpanded (bool shouldExpand)
{
    if (expanded == shouldExpand)
        return;
    expanded = shouldExpand;
    expandButton.setButtonText (expanded ? "v" : ">");
    expandButton.setColour (juce::TextButton::buttonColourId,
                            expanded ? atAlpha (0xff007acc, 0x59) : juce::Colour (0xff2d2d30));
    repaint();
}

// An empty provider is allowed: the list then shows numbered inputs without names.
void TrackHeaderComponent::setInputChannelNamesProvider (std::function<juce::StringArray()> provider)
{
    inputChannelNamesProvider = std::move (provider);
    if (isAudioTrack)
        refreshInputChannelList();
}

void TrackHeaderComponent::refreshInputChannels()
{
    if (isAudioTrack)
        refreshInputChannelList();
}

// Builds the list so that the saved input appears even when the device offers fewer channels. Mono
// items are 100 plus the zero-based channel, stereo items 200 plus the pair's first channel, and
// 900 is the retry command.
void TrackHeaderComponent::refreshInputChannelList()
{
    const auto names = inputChannelNamesProvider ? inputChannelNamesProvider() : juce::StringArray();
    const int d = names.size();
    // Makes room for the selection: channel 3 in stereo needs channels 3 and 4, so with 2 device
    // names the count is 5.
    int c = juce::jmax (inputChannel + 1 + (stereoInput ? 1 : 0), d);
    // At least 2, so there is always one stereo pair, and at most 16, which matches the id ranges
    // onInputChannelChosen accepts.
    c = c <= 1 ? 2 : juce::jmin (c, 16);

    // Without notification, or refilling the list could be taken for a choice of input.
    inputChannelCombo.clear (juce::dontSendNotification);
    auto* menu = inputChannelCombo.getRootMenu();
    menu->addSectionHeader ("Mono Inputs");
    for (int n = 0; n < c; ++n)
    {
        juce::String text = "In " + juce::String (n + 1) + " (Mono)";
        // There may be more rows than names; the rest, and blank names, keep the "(Mono)" text.
        // Names over 14 characters are cut and given dots.
        if (n < d && names[n].isNotEmpty())
        {
            const auto name = names[n].length() > 14 ? names[n].substring (0, 14) + "..." : names[n];
            text = "In " + juce::String (n + 1) + ": " + name;
        }
        menu->addItem (100 + n, text, true, ! stereoInput && n == inputChannel);
    }
    menu->addSeparator();
    menu->addSectionHeader ("Stereo Pairs");
    // k counts from one, so 199 + k equals 200 plus the zero-based first channel: k = 3 makes item
    // 202, "In 3-4 (Stereo)".
    for (int k = 1; k < c; k += 2)
        menu->addItem (199 + k, "In " + juce::String (k) + "-" + juce::String (k + 1) + " (Stereo)", true,
                       stereoInput && k == inputChannel + 1);
    // The loop offers only pairs that start on an even zero-based channel. A saved pair starting
    // at channel 3 gets its own item 203, "In 4-5 (Stereo)", so the selection below has something
    // to find.
    if (stereoInput && inputChannel % 2 == 1 && inputChannel + 1 < c)
        menu->addItem (200 + inputChannel,
                       "In " + juce::String (inputChannel + 1) + "-" + juce::String (inputChannel + 2) + " (Stereo)",
                       true, true);
    menu->addSeparator();
    menu->addItem (900, "Retry / Open Audio Input...");
    inputChannelCombo.setSelectedId (inputChannel + (stereoInput ? 200 : 100), juce::dontSendNotification);
}

void TrackHeaderComponent::onInputChannelChosen()
{
    const int id = inputChannelCombo.getSelectedId();
    // Up to 16 channels for each kind. Item 203 gives channel 3 in stereo, item 103 channel 3 in
    // mono.
    const bool mono = id >= 100 && id <= 115;
    const bool stereo = id >= 200 && id <= 215;
    if (mono || stereo)
    {
        inputChannel = id - (mono ? 100 : 200);
        stereoInput = stereo;
        const int channel = inputChannel;
        const bool pair = stereoInput;
        // The first write refreshes this header from the node, so both values are written from copies.
        if (auto tree = trackTree; tree.isValid())
        {
            tree.setProperty (IDs::inputChannel, channel, nullptr);
            tree.setProperty (IDs::stereoInput, pair, nullptr);
        }
        listeners.call ([this, channel, pair] (Listener& l) { l.inputChannelChanged (this, channel, pair, false); });
    }
    else if (id == 900)
    {
        // Retry is a command, so rebuilding the list puts the current input back in the combo. The
        // final true in the call below marks a retry, not a new choice.
        refreshInputChannelList();
        listeners.call ([this] (Listener& l) { l.inputChannelChanged (this, inputChannel, stereoInput, true); });
    }
}

void TrackHeaderComponent::updateInputMonitorButton()
{
    struct Style
    {
        const char* text;
        juce::Colour fill;
        juce::Colour textColour;
        const char* tip;
    };
    // Indexed by monitorMode: 0 is off, 1 auto and 2 always on. The order must agree with the
    // cycle in the click handler.
    const Style styles[] = {
        { "I", juce::Colour (0xff2d2d30), juce::Colour (0xff686874), "Input Monitor: Off (click to cycle Off -> Auto -> In)" },
        { "I:A", atAlpha (0xffffc107, 0x47), juce::Colour (0xffffc107).brighter (0.25f),
          "Input Monitor: Auto - live mic heard when Armed & stopped/recording (click to cycle)" },
        { "I:In", juce::Colour (0xff2196f3), juce::Colours::white,
          "Input Monitor: In - always monitor live hardware input (click to cycle)" }
    };
    // The limit keeps an unexpected mode from reading outside the array; it shows the nearest
    // style instead.
    const auto& s = styles[juce::jlimit (0, 2, monitorMode)];
    inputMonitorButton.setButtonText (s.text);
    inputMonitorButton.setColour (juce::TextButton::buttonColourId, s.fill);
    inputMonitorButton.setColour (juce::TextButton::textColourOffId, s.textColour);
    inputMonitorButton.setColour (juce::TextButton::textColourOnId, s.textColour);
    inputMonitorButton.setTooltip (s.tip);
}

void TrackHeaderComponent::updatePluginEditorButton()
{
    // The button is for MIDI tracks that play a plug-in, so both a change of instrument and a
    // change of track kind have to call this.
    const bool show = ! isAudioTrack && instrumentId.startsWith ("vst3:");
    // Showing or hiding the button changes the room left for its neighbours, so the layout runs
    // again, but only when visibility really changes.
    if (show != pluginEditorButton.isVisible())
    {
        pluginEditorButton.setVisible (show);
        resized();
        repaint();
    }
}

void TrackHeaderComponent::updateSynthControlsButton()
{
    // Follows the same pattern as the plug-in button, for the built-in synth presets.
    const bool show = ! isAudioTrack && hxv::isBuiltInSynthPresetId (instrumentId);
    if (show != synthControlsButton.isVisible())
    {
        synthControlsButton.setVisible (show);
        resized();
        repaint();
    }
}

// Brings each control into line with isAudioTrack. It must run again whenever that flag changes,
// since visibility, tooltips and toggle states all depend on it.
void TrackHeaderComponent::applyTrackKind()
{
    const bool midi = ! isAudioTrack;
    instrumentCombo.setVisible (midi);
    overdubButton.setVisible (midi);
    // The controls have different types, so each is cast to juce::Component to share one list.
    for (auto* c : { (juce::Component*) &inputChannelCombo, (juce::Component*) &vocalFxButton,
                     (juce::Component*) &importAudioButton, (juce::Component*) &inputMonitorButton })
        c->setVisible (isAudioTrack);
    for (auto* c : { &expandButton, &recordButton, &muteButton, &soloButton })
        c->setVisible (true);

    recordButton.setTooltip (isAudioTrack ? "Record Arm Audio Track [R]" : "Record Arm MIDI / Sample Pad Track [R]");
    // One button serves both kinds of track, so it is set from the flag that belongs to this kind,
    // without notification so that no listener sees it as a click.
    recordButton.setToggleState (isAudioTrack ? audioArmed : recordArmed, juce::dontSendNotification);
    overdubButton.setToggleState (midi && overdubArmed, juce::dontSendNotification);
    expandButton.setTooltip (isAudioTrack ? "Expand / collapse tall Audio Waveform & Input Trim / HPF / Phase controls"
                                          : "Expand / collapse inline Piano Roll (double-click clip also toggles)");
    if (isAudioTrack)
    {
        updateInputMonitorButton();
        refreshInputChannelList();
    }
    // Called for both kinds: on an audio track these hide buttons that a MIDI instrument may have
    // left showing.
    updatePluginEditorButton();
    updateSynthControlsButton();
}

// The two kinds have different menus but share ids, so handleContextMenuResult needs no test of
// the track kind. Commands that make sense only for MIDI, such as opening the piano roll, are left
// out for audio.
juce::PopupMenu TrackHeaderComponent::buildContextMenu() const
{
    juce::PopupMenu colours;
    // Colour items are numbered from 100 by position. The tick needs an exact match, so a colour
    // from outside the table leaves all of them unticked.
    for (int i = 0; i < 8; ++i)
        colours.addItem (100 + i, trackColours[i].name, true, juce::Colour (trackColours[i].argb) == trackColour);

    juce::PopupMenu menu;
    if (isAudioTrack)
    {
        menu.addItem (10, "Import Audio File...");
        menu.addItem (12, "Open Vocal FX Chain...");
        menu.addItem (11, "Input Trim / HPF / Phase...");
        menu.addSeparator();
        menu.addItem (1, "Rename Track");
        menu.addSubMenu ("Track Color", colours);
        menu.addSeparator();
        menu.addItem (3, "Move Track Up");
        menu.addItem (4, "Move Track Down");
        menu.addSeparator();
        menu.addItem (6, "Delete Audio Track");
        return menu;
    }
    menu.addItem (1, "Rename Track");
    menu.addItem (2, "Duplicate Track");
    menu.addSubMenu ("Track Color", colours);
    menu.addSeparator();
    menu.addItem (3, "Move Track Up");
    menu.addItem (4, "Move Track Down");
    menu.addItem (5, "Open in Full Piano Roll");
    // The same tests that decide whether the header shows the matching button, so the menu and the
    // buttons offer the same editors.
    if (instrumentId.startsWith ("vst3:"))
        menu.addItem (13, "Open/Close Plugin Editor");
    if (hxv::isBuiltInSynthPresetId (instrumentId))
        menu.addItem (14, "Open/Close Studio Synth Controls");
    menu.addSeparator();
    menu.addItem (6, "Delete Track");
    return menu;
}

void TrackHeaderComponent::showContextMenu()
{
    // Read when the menu is opened; the one-pixel area in screen coordinates makes it appear at
    // the pointer.
    const auto pointer = juce::Desktop::getMousePosition();
    juce::WeakReference<TrackHeaderComponent> self (this);
    buildContextMenu().showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ pointer.x, pointer.y, 1, 1 }),
                                      [self] (int result) {
                                          // The header may be deleted while the menu is open, and
                                          // a result of 0 means the menu was dismissed.
                                          if (self != nullptr && result >= 1)
                                              self->handleContextMenuResult (result);
                                      });
}

void TrackHeaderComponent::handleContextMenuResult (int result)
{
    switch (result)
    {
        // Only opens the label's editor; the new name comes later, when editing ends, so no
        // listener is called here.
        case 1: nameLabel.showEditor(); return;
        case 2: listeners.call ([this] (Listener& l) { l.duplicateRequested (this); }); return;
        // The number is a direction: -1 moves the track up and 1 moves it down.
        case 3: listeners.call ([this] (Listener& l) { l.moveRequested (this, -1); }); return;
        case 4: listeners.call ([this] (Listener& l) { l.moveRequested (this, 1); }); return;
        case 5: listeners.call ([this] (Listener& l) { l.openInPianoRollRequested (this); }); return;
        // A listener may delete this header in response, so nothing may touch its members after
        // the call; the immediate return sees to that.
        case 6: listeners.call ([this] (Listener& l) { l.deleteRequested (this); }); return;
        case 10: listeners.call ([this] (Listener& l) { l.importAudioRequested (this); }); return;
        case 11: listeners.call ([this] (Listener& l) { l.inputTrimRequested (this); }); return;
        case 12: listeners.call ([this] (Listener& l) { l.vocalFxChainRequested (this); }); return;
        case 13: listeners.call ([this] (Listener& l) { l.pluginEditorToggled (this); }); return;
        case 14: listeners.call ([this] (Listener& l) { l.synthControlsToggled (this); }); return;
        default: break;
    }
    // The eight colours: 103 is entry 3, "Orange". The bounds must follow the length of
    // trackColours.
    if (result >= 100 && result <= 107)
    {
        const auto colour = juce::Colour (trackColours[result - 100].argb);
        // The header takes the colour first, so it is already up to date when the listeners hear
        // of it.
        setTrackColour (colour);
        listeners.call ([this, colour] (Listener& l) { l.colourChosen (this, colour); });
    }
}

// Draws the whole button here instead of leaving it to the look-and-feel, with a fixed small bold
// font and only 2 pixels of side margin, so the label has most of the width.
void TrackHeaderComponent::CompactSynthButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    auto fill = findColour (juce::TextButton::buttonColourId);
    auto text = findColour (juce::TextButton::textColourOffId);
    const bool disabled = ! isEnabled() || (getParentComponent() != nullptr && ! getParentComponent()->isEnabled());
    if (disabled)
    {
        // Scales the alpha the button already has: a fill at 71 becomes 25 (71 x 0.35 = 24.85,
        // rounded). The text is dimmed less, so the label stays readable.
        fill = fill.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (fill.getAlpha() * 0.35f)));
        text = text.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (text.getAlpha() * 0.45f)));
    }
    else if (down)
    {
        // Pressed is tested before hover, because the pointer is normally over the button in both
        // cases; a disabled button shows neither.
        fill = fill.brighter (0.28f);
    }
    else if (highlighted)
    {
        fill = fill.brighter (0.16f);
    }
    // The half-pixel inset puts the middle of the 1-pixel outline on pixel centres and keeps it
    // inside the button's bounds.
    const auto area = juce::Rectangle<float> (0.5f, 0.5f, (float) getWidth() - 1.0f, (float) getHeight() - 1.0f);
    g.setColour (fill);
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (text.withAlpha ((juce::uint8) 0xa6));
    g.drawRoundedRectangle (area, 4.0f, 1.0f);
    g.setColour (text);
    g.setFont (juce::Font (10.5f, juce::Font::bold));
    UI::PaintedText::draw (g, getButtonText(), juce::Rectangle<int> (2, 0, getWidth() - 4, getHeight()), juce::Justification::centred, false);
}
} // namespace UI
