/*
 * Builds, lays out and paints the roll's header, and keeps its controls in step with the
 * component's flags. The flags ghostNotes, padDeckVisible, follow and activeTrack hold the state;
 * refreshToolbarColours() copies them to the buttons without notifying, so it can run after any
 * change without setting off click handlers. User clicks travel the other way, from button to
 * flag, and for the track and the pad deck on to the listeners. The layout must run before
 * painting, because the focus text is placed between the bounds of the buttons.
 */
#include "ui/pianoroll/PianoRollComponent.h"

#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "util/ThreadChecks.h"
#include "ui/window/PaintedText.h"

// The header strip of the full roll: track selector, toolbar, colour dot and focus text.
namespace IDs = Project::IDs;

namespace
{
constexpr int headerHeight = 30;
constexpr juce::uint32 selectorBackground = 0xff16171b, selectorText = 0xffe6e6ec, outline = 0xff3f3f46,
                       dimText = 0xffa6a6b2, mutedText = 0xff686874, plainButton = 0xff24262c, ghostColour = 0xff00d4aa,
                       ghostOnText = 0xff18f0c8, padsColour = 0xffffb74d, followColour = 0xff007acc,
                       stripColour = 0xff303036;

// Alpha runs from 0 to 255, so 0x38 is 56, about 22 percent. The cast picks the 8-bit overload of
// withAlpha(), as a plain int would be ambiguous with the float one.
juce::Colour at (juce::uint32 argb, int alpha) { return juce::Colour (argb).withAlpha ((juce::uint8) alpha); }

void setButtonColours (juce::TextButton& b, juce::Colour off, juce::Colour on, juce::Colour textOff, juce::Colour textOn)
{
    b.setColour (juce::TextButton::buttonColourId, off);
    b.setColour (juce::TextButton::buttonOnColourId, on);
    b.setColour (juce::TextButton::textColourOffId, textOff);
    b.setColour (juce::TextButton::textColourOnId, textOn);
}

/** A stem is named so, or one of its clips comes from the stem separator. */
bool isStemTrack (const juce::ValueTree& track)
{
    // Both tests work on lower-case text, so "Vocal STEM" matches as well. A track without an
    // audio clip list yields an invalid tree, which has no children, and the loop below then does
    // nothing.
    const auto name = track.getProperty (IDs::name).toString().toLowerCase();
    if (name.contains ("stem") || name.contains ("neural"))
        return true;

    for (const auto& clip : track.getChildWithName (IDs::AUDIO_CLIPS))
        if (clip.hasType (IDs::AUDIO_CLIP) && clip.getProperty (IDs::path).toString().toLowerCase().contains ("neural_stem_"))
            return true;

    return false;
}
} // namespace

// Sets up the controls once: colours, tooltips, initial toggle states and callbacks. The callbacks
// capture this, so they rely on the buttons living no longer than the component.
void PianoRollComponent::buildToolbar()
{
    trackSelector.setColour (juce::ComboBox::backgroundColourId, juce::Colour (selectorBackground));
    trackSelector.setColour (juce::ComboBox::textColourId, juce::Colour (selectorText));
    trackSelector.setColour (juce::ComboBox::outlineColourId, juce::Colour (outline));
    trackSelector.setColour (juce::ComboBox::arrowColourId, juce::Colour (dimText));
    trackSelector.onChange = [this] { onTrackSelectorChange(); };
    addAndMakeVisible (trackSelector);

    // Holds references to the member buttons; the table is needed only while this method runs, and
    // no callback keeps a piece of it.
    struct Spec
    {
        juce::TextButton& button;
        bool toggles;
        const char* tooltip;
    };
    const Spec specs[] = {
        { ghostButton, true, "Show translucent non-editable ghost notes from other tracks for harmonic/rhythmic reference" },
        { padsButton, true, "Toggle 16-Pad Sample Deck (samples, .xpm kits, live chopping, QWERTY & MIDI controllers)" },
        { rowDownButton, false, "Decrease key row height (Shift+Wheel down)" },
        { rowUpButton, false, "Enlarge key row height for 2-line labels (Shift+Wheel up)" },
        { zoomOutButton, false, "Zoom out horizontally (Ctrl+Wheel down)" },
        { fitButton, false, "Fit song/note content horizontally and center vertically" },
        { zoomInButton, false, "Zoom in horizontally (Ctrl+Wheel up)" },
        { followButton, true, "Auto-scroll to follow the playhead during playback (manual pan pauses Follow)" },
    };

    for (const auto& spec : specs)
    {
        // With this set, a button flips its own state before onClick runs, so the handlers below
        // read the new state rather than compute it.
        spec.button.setClickingTogglesState (spec.toggles);
        spec.button.setTooltip (spec.tooltip);
        addAndMakeVisible (spec.button);
    }

    ghostButton.setToggleState (ghostNotes, juce::dontSendNotification);
    followButton.setToggleState (follow, juce::dontSendNotification);
    // The two narrow row-height buttons read as a pair; their inner edges leave room for the text.
    rowDownButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    rowUpButton.setConnectedEdges (juce::Button::ConnectedOnLeft);

    // The look-and-feel's text size, a point smaller, so "V-" and "V+" fit their 24 pixels whole.
    for (auto* b : { &rowDownButton, &rowUpButton })
        b->getProperties().set ("fontSize", 11.5);

    ghostButton.onClick = [this]
    {
        const bool on = ghostButton.getToggleState();
        // Nothing to do when the flag already agrees with the button, which saves a repaint.
        if (on == ghostNotes)
            return;
        ghostNotes = on;
        refreshToolbarColours();
        repaint();
    };
    padsButton.onClick = [this]
    {
        padDeckVisible = padsButton.getToggleState();
        refreshToolbarColours();
        // Copied to a local so that the listener lambda captures a plain value. Only this click
        // path tells the listeners; setPadDeckVisible() changes the same flag silently, so a
        // listener may call it without causing a loop.
        const bool visible = padDeckVisible;
        listeners.call ([visible] (Listener& l) { l.padDeckToggled (visible); });
        repaint();
    };
    // Both directions use the same factor, so one step up and one step down give the old size back
    // unless a limit was hit in between.
    rowDownButton.onClick = [this] { setRowHeightScale (rowScale / 1.25f); };
    rowUpButton.onClick = [this] { setRowHeightScale (rowScale * 1.25f); };
    zoomOutButton.onClick = [this] { setHorizontalZoom (zoom / 1.25f); };
    fitButton.onClick = [this] { fitToContent(); };
    zoomInButton.onClick = [this] { setHorizontalZoom (zoom * 1.25f); };
    followButton.onClick = [this] { setFollowPlayhead (followButton.getToggleState()); };

    refreshToolbarColours();
}

// Brings toggle states, enablement and colours in line with the flags. It changes no flag itself,
// so it can be called as often as needed.
void PianoRollComponent::refreshToolbarColours()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // A negative activeTrack means that all tracks are overlaid. The ghost button is then disabled
    // and greyed, but ghostNotes keeps its value, so the earlier choice returns with the next
    // single track.
    const bool overlay = activeTrack < 0;
    ghostButton.setEnabled (! overlay);
    ghostButton.setToggleState (ghostNotes, juce::dontSendNotification);
    if (ghostNotes && ! overlay)
        setButtonColours (ghostButton, at (ghostColour, 0x38), at (ghostColour, 0x47), juce::Colour (dimText), juce::Colour (ghostOnText));
    else
        setButtonColours (ghostButton, juce::Colour (plainButton), juce::Colour (plainButton),
                          juce::Colour (overlay ? mutedText : dimText), juce::Colour (overlay ? mutedText : ghostOnText));

    padsButton.setToggleState (padDeckVisible, juce::dontSendNotification);
    if (padDeckVisible)
        setButtonColours (padsButton, at (padsColour, 0x3d), at (padsColour, 0x4c), juce::Colour (selectorText), juce::Colour (padsColour));
    else
        setButtonColours (padsButton, juce::Colour (plainButton), juce::Colour (plainButton), juce::Colour (selectorText),
                          juce::Colour (padsColour));

    for (auto* b : { &rowDownButton, &rowUpButton, &zoomOutButton, &fitButton, &zoomInButton })
        setButtonColours (*b, juce::Colour (plainButton), juce::Colour (plainButton), juce::Colour (selectorText),
                          juce::Colour (selectorText));

    followButton.setToggleState (follow, juce::dontSendNotification);
    const auto followText = juce::Colour (followColour).brighter (0.35f);
    if (follow)
        setButtonColours (followButton, at (followColour, 0x42), at (followColour, 0x52), juce::Colour (dimText), followText);
    else
        setButtonColours (followButton, juce::Colour (plainButton), juce::Colour (plainButton), juce::Colour (dimText), followText);
}

// Rebuilds the menu from the tracks when a label has changed, then selects the entry for
// activeTrack. Item ids are 1 for the overlay and k + 2 for track k, since a ComboBox reserves id
// 0 for "nothing selected".
void PianoRollComponent::rebuildTrackSelector()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    selectorPending = false;
    if (trackSelector.isPopupActive())
        return;

    // The number of tracks is taken from trackColours, not from the project, so without a project
    // the entries are still listed as "Track 1", "Track 2" and so on.
    const int count = (int) trackColours.size();
    juce::StringArray labels;
    std::vector<bool> audio ((size_t) count, false);

    for (int k = 0; k < count; ++k)
    {
        juce::String label = "Track " + juce::String (k + 1);
        if (project != nullptr)
        {
            const auto track = project->getTracks().getTrack (k);
            if (track.isValid())
            {
                const auto name = track.getProperty (IDs::name).toString();
                if (name.isNotEmpty())
                    label = juce::String (k + 1) + ". " + name;
                // The prefix goes in front of the finished label, so a stem named Bass on the
                // third track reads "[STEM] 3. Bass".
                if (Project::isAudioTrack (track))
                {
                    audio[(size_t) k] = true;
                    label = (isStemTrack (track) ? "[STEM] " : "[AUD] ") + label;
                }
            }
        }
        labels.add (label);
    }

    // An index past the last track falls back to the first. With no tracks it is left as it is,
    // and nothing is selected below.
    if (activeTrack >= count && count > 0)
        activeTrack = 0;

    // The audio marks are part of the labels, so equal labels mean equal items.
    if (labels != cachedSelectorLabels || trackSelector.indexOfItemId (1) < 0)
    {
        // The lookup of id 1 also forces a build when the menu is still empty, a case that
        // comparing two empty label lists would miss.
        cachedSelectorLabels = labels;
        trackSelector.clear (juce::dontSendNotification);
        bool midiAdded = false, anyAudio = false;

        for (int k = 0; k < count; ++k)
        {
            // Audio tracks are held back for their own section at the end. Their ids still come
            // from the track index, so the order in the menu does not affect which track an id
            // means.
            if (audio[(size_t) k])
            {
                anyAudio = true;
                continue;
            }
            trackSelector.addItem (labels[k], k + 2);
            midiAdded = true;
        }

        if (anyAudio)
        {
            if (midiAdded)
                trackSelector.addSeparator();
            trackSelector.addSectionHeading ("Audio / Stems");
            for (int k = 0; k < count; ++k)
                if (audio[(size_t) k])
                    trackSelector.addItem (labels[k], k + 2);
        }

        if (count > 0)
        {
            trackSelector.addSeparator();
            trackSelector.addItem ("All Tracks (Overlay)", 1);
        }
    }

    // Clearing the menu drops the selection, so it is set again here. No notification is sent,
    // otherwise onTrackSelectorChange() would treat the refresh as a choice by the user.
    if (activeTrack < 0)
        trackSelector.setSelectedId (1, juce::dontSendNotification);
    else if (activeTrack < count)
        trackSelector.setSelectedId (activeTrack + 2, juce::dontSendNotification);

    refreshToolbarColours();
}

void PianoRollComponent::onTrackSelectorChange()
{
    const int id = trackSelector.getSelectedId();
    // Id 0 means that no item is selected and must not be turned into a track number.
    if (id < 1)
        return;

    // Undoes the id scheme of rebuildTrackSelector(): id 1 gives -1, the overlay, and id 2 gives
    // track 0.
    const int track = id - 2;
    // The track is switched before the listeners are called, so they are told of a change that has
    // already been made here.
    setActiveTrack (track);
    refreshToolbarColours();
    listeners.call ([track] (Listener& l) { l.activeTrackChanged (track); });
    repaint();
}

void PianoRollComponent::setGhostNotesEnabled (bool enabled)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The button is compared as well as the flag, so a button that has drifted from the flag is
    // still corrected.
    if (ghostNotes == enabled && ghostButton.getToggleState() == enabled)
        return;

    ghostNotes = enabled;
    refreshToolbarColours();
    repaint();
}

void PianoRollComponent::setPadDeckVisible (bool visible)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (padDeckVisible == visible && padsButton.getToggleState() == visible)
        return;

    padDeckVisible = visible;
    refreshToolbarColours();
    repaint();
}

// Switches between the note view and the stem inspector. Docking ends a key preview, clears the
// selection and drops the hovered note, as the toolbar and scroll bars give way.
void PianoRollComponent::setStemInspectorDocked (bool docked)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (stemInspectorDocked == docked)
        return;

    if (docked)
        endKeyPreview();

    stemInspectorDocked = docked;

    if (docked)
    {
        clearSelection();
        setHoveredNote (-1);
    }

    // The flag decides which buttons and scroll bars are visible and how large the note area is,
    // so a full layout has to follow it.
    resized();
    repaint();
}

// The first matching state wins: the inspector hides the overlay text, and pad lanes take
// precedence over drum lanes.
juce::String PianoRollComponent::getFocusText() const
{
    if (stemInspectorDocked)
        return "Audio / Stem Inspector";
    if (activeTrack < 0)
        return "Overlay: All Tracks";
    if (samplePadLanes)
        return ghostNotes ? "Sample Pads - Ghost ON" : "Sample Pads - Solo";
    if (drumLanes)
        return ghostNotes ? "Drum Focus - Ghost ON" : "Drum Focus - Solo";
    return ghostNotes ? "Track Focus - Ghost ON" : "Track Focus - Solo";
}

// Places the zoom, row and follow buttons from the right edge inwards, then fits the selector,
// ghost and pads buttons into what is left. At 800 px, base is 692, Follow starts at 748 and the
// row-down button at 611.
void PianoRollComponent::layoutHeader()
{
    juce::Component* buttons[] = { &ghostButton, &padsButton, &rowDownButton, &rowUpButton,
                                   &zoomOutButton, &fitButton, &zoomInButton, &followButton };
    const bool full = ! embedded;
    trackSelector.setVisible (full);
    for (auto* b : buttons)
        b->setVisible (full && ! stemInspectorDocked);

    // Embedded, the header is hidden altogether, so the bounds do not matter.
    if (! full)
        return;

    const int w = getWidth();
    // Under 340 px the selector moves left over the space of the "Track" caption, which
    // paintHeaderStrip() omits at the same width. Both limits must change together.
    const int sx = w < 340 ? 24 : 62;
    const int cap = juce::jlimit (84, 200, w / 4);

    if (stemInspectorDocked)
    {
        const int f = w - 6;
        trackSelector.setBounds (sx, 4, juce::jmin (juce::jmax (f - sx, 64), cap), 22);
        return;
    }

    const int gap = w < 420 ? 3 : 5;
    const int wF = w < 480 ? 40 : 46;
    const int wFit = w < 480 ? 26 : 30;
    const int base = w - wF - wFit - 32;
    followButton.setBounds (w - wF - 6, 4, wF, 22);
    zoomInButton.setBounds (w - wF - 32, 4, 22, 22);
    fitButton.setBounds (base - 2, 4, wFit, 22);
    zoomOutButton.setBounds (base - 26, 4, 22, 22);
    rowUpButton.setBounds (base - 55, 4, 24, 22);
    rowDownButton.setBounds (base - 81, 4, 24, 22);

    // The right end of the space for the left group, one gap short of the row-down button: 692 -
    // 81 - 5 = 606 at 800 px.
    const int f = base - 81 - gap;
    // Room for the ghost and pads buttons with two gaps: 56 + 66 + 10 = 132. Under 460 px they
    // shrink to 44 and 52, which is 26 less, and under 420 px the two gaps lose 4 more.
    const int r = 132 - (w < 460 ? 26 : 0) - (w < 420 ? 4 : 0);
    // The selector gets what remains but at least 64 px. At 800 px that is 606 - 62 - 132 = 412,
    // which the cap then cuts to 200.
    const int s = juce::jmax (juce::jmax (f - sx, 64) - r, 64);
    const int selectorWidth = juce::jmin (s, cap);
    trackSelector.setBounds (sx, 4, selectorWidth, 22);

    const int ghostX = sx + selectorWidth + gap;
    ghostButton.setBounds (ghostX, 4, w < 460 ? 44 : 56, 22);
    // One gap after the ghost button, whose width is 56, or 44 in a narrow header. At 800 px this
    // gives 62 + 200 + 10 + 56 = 328.
    const int padsX = sx + selectorWidth + 2 * gap + 56 - (w < 460 ? 12 : 0);
    padsButton.setBounds (padsX, 4, juce::jmin (juce::jmax (f - padsX, 44), w < 460 ? 52 : 66), 22);
}

void PianoRollComponent::paintHeaderStrip (juce::Graphics& g) const
{
    const int w = getWidth();
    g.setColour (juce::Colour (stripColour));
    g.fillRect (0, 0, w, juce::jmin (getHeight(), headerHeight));
    g.setColour (juce::Colour (outline));
    g.fillRect (0, headerHeight - 1, w, 1);

    const auto dot = stemInspectorDocked ? juce::Colour (ghostColour) : getTrackColour (activeTrack);
    const juce::Rectangle<float> dotBox (8.0f, 10.0f, 10.0f, 10.0f);
    g.setColour (dot);
    g.fillRoundedRectangle (dotBox, 3.0f);
    g.setColour (dot.brighter (0.35f));
    g.drawRoundedRectangle (dotBox, 3.0f, 1.0f);

    if (w > 339)
    {
        g.setColour (juce::Colour (dimText));
        g.setFont (juce::Font (11.0f));
        UI::PaintedText::draw (g, "Track", juce::Rectangle<int> (22, 0, 38, headerHeight), juce::Justification::centredLeft, false);
    }

    // With the inspector docked the buttons are hidden and keep old bounds, so the selector marks
    // the left end instead.
    const int left = (stemInspectorDocked ? trackSelector.getRight() : padsButton.getRight()) + 10;
    const int right = stemInspectorDocked ? w : (rowDownButton.isVisible() ? rowDownButton.getX() : w);
    const int available = right - left - 10;
    // The text is left out rather than squeezed. At 800 px it has 611 - 404 - 10 = 197 px.
    if (available > 95)
    {
        g.setColour (at (dimText, 0xbf));
        g.setFont (juce::Font (10.5f));
        UI::PaintedText::draw (g, getFocusText(), juce::Rectangle<int> (left, 0, available, headerHeight), juce::Justification::centredRight, true);
    }
}
