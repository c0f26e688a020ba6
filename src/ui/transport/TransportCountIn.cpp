/*
 * Paints the count-in pill and the metronome switch and keeps both in step with the engine, which
 * holds the actual bar count and click flag; the buttons hold copies for display. A choice from
 * the right-click menu goes through handleCountInMenuResult to a setter, which writes the engine
 * first, then updates button, tooltips and status text and finally tells the listeners.
 * syncCountInAndMetronome runs the other way, from engine to buttons, without status text or
 * listeners. updateCountInAndMetronomeAnimation turns beat positions into a pulse and a swing
 * angle, which the buttons store and paint on their next repaint.
 */
#include "ui/transport/TransportComponent.h"

#include "ui/transport/TransportColours.h"
#include "ui/window/PaintedText.h"
#include "util/ThreadChecks.h"

#include <cmath>

namespace
{
/** The fill for the pressed, hovered and disabled looks shared by both buttons. */
juce::Colour buttonFill (juce::Colour fill, bool lit, bool highlighted, bool down, bool enabled)
{
    // Pressed wins over hovered. A lit fill is darkened with its alpha kept, so the strength that
    // encodes the state survives the press; an unlit one is swapped for a fixed face colour.
    if (down)
        fill = lit ? juce::Colour::fromFloatRGBA (fill.getFloatRed() * 0.8f,
                                                  fill.getFloatGreen() * 0.8f,
                                                  fill.getFloatBlue() * 0.8f,
                                                  fill.getFloatAlpha())
                   : juce::Colour (TransportColours::pressedFace);
    else if (highlighted)
        fill = lit ? fill.brighter (0.14f) : juce::Colour (Palette::hoveredButtonFace);

    // Applied last, so it also fades a pressed or hovered fill: alpha 71 becomes 25. The cast
    // picks the withAlpha overload that counts 0 to 255 rather than the float one that counts 0 to
    // 1.
    if (!enabled)
        fill = fill.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (fill.getAlpha() * 0.35f)));

    return fill;
}

// Clamps before the cast, since a uint8 would wrap: 0.2 gives 51, and 1.2 gives 306, held at 255
// instead of turning into 50.
juce::uint8 alphaOf (float amount) { return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (255.0f * amount)); }
} // namespace

//==============================================================================
TransportComponent::CountInPillButton::CountInPillButton()
    : juce::Button ("CountIn")
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void TransportComponent::CountInPillButton::setCountInState (bool active, int beats, float newPulse)
{
    newPulse = juce::jlimit (0.0f, 1.0f, newPulse);

    // The pulse is compared with the last stored one, not the last one passed in, so small steps
    // add up instead of getting lost: from 0.50, a call with 0.52 is skipped and the next with
    // 0.54 repaints. A change of beat or of active state gets through at once.
    if (active == countInActive && beats == beatsRemaining && std::abs (newPulse - pulse) <= 0.03f)
        return;

    countInActive = active;
    beatsRemaining = beats;
    pulse = newPulse;
    repaint();
}

// Changes the pill's display alone; the engine's count is written by
// TransportComponent::setCountInBars. A value outside 0 to 4 is clamped, so 6 shows as "4B".
void TransportComponent::CountInPillButton::setBars (int newBars)
{
    newBars = juce::jlimit (0, 4, newBars);

    if (newBars == bars)
        return;

    bars = newBars;
    repaint();
}

void TransportComponent::CountInPillButton::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        // The callback is optional, and calling an empty std::function throws. Returning without
        // the base class call keeps a right click from pressing the button.
        if (onRightClick)
            onRightClick();
        return;
    }

    juce::Button::mouseDown (e);
}

// The release of a right click must not finish a click the base class began.
void TransportComponent::CountInPillButton::mouseUp (const juce::MouseEvent& e)
{
    // JUCE still lists the released button in the modifiers of a mouse-up event, which is why this
    // test works here.
    if (!e.mods.isRightButtonDown())
        juce::Button::mouseUp (e);
}

void TransportComponent::CountInPillButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // The half-pixel inset centres the outline inside the bounds instead of on their edge, where
    // half of it would be clipped. The jmax keeps the size from going negative before the first
    // layout, when width and height are 0.
    const juce::Rectangle<float> area (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f));
    const juce::Colour amber (TransportColours::arming), yellow (TransportColours::countIn);
    const bool lit = countInActive || bars > 0;

    juce::Colour fill, outline, text;
    juce::String label;

    // A running count-in takes precedence over the chosen length, so with two bars set the pill
    // reads "-4" during the count and "2B" again afterwards.
    if (countInActive)
    {
        // Even without a pulse the fill stays at alpha 209 of 255, so the pill remains clearly lit
        // between beats.
        fill = yellow.withAlpha (alphaOf (0.82f + 0.18f * pulse));
        outline = yellow.brighter (0.25f);
        text = juce::Colours::black;
        label = "-" + juce::String (juce::jmax (1, beatsRemaining));
    }
    else if (bars > 0)
    {
        fill = amber.withAlpha ((juce::uint8) (bars == 1 ? 51 : 71));
        outline = amber.withAlpha ((juce::uint8) 0xe6);
        text = amber.brighter (0.25f);
        label = juce::String (bars) + "B";
    }
    else
    {
        fill = juce::Colour (Palette::trackBackground);
        outline = juce::Colour (Palette::frameOutline);
        text = juce::Colour (Palette::secondaryText);
        label = "CI";
    }

    const bool enabled = isEnabled();
    fill = buttonFill (fill, lit, highlighted, down, enabled);

    if (!enabled)
        text = juce::Colour (Palette::disabledText);

    g.setColour (fill);
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (outline);
    g.drawRoundedRectangle (area, 4.0f, lit ? 1.2f : 1.0f);
    g.setColour (text);
    g.setFont (juce::Font (lit ? 11.5f : 10.5f, juce::Font::bold));
    UI::PaintedText::draw (g, label, getLocalBounds(), juce::Justification::centred, false);
}

//==============================================================================
TransportComponent::MetronomeButton::MetronomeButton()
    : juce::Button ("Metronome")
{
    // A left click flips the toggle state in the base class before the click is reported, so for a
    // moment the button can differ from the engine's flag.
    setClickingTogglesState (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

// A null change is dropped to save repaints: the angle must move by more than 0.01 or the pulse by
// more than 0.02 from the stored values, or the count-in flag must differ.
void TransportComponent::MetronomeButton::setPulse (float angle, float newPulse, bool countIn)
{
    newPulse = juce::jlimit (0.0f, 1.0f, newPulse);

    if (std::abs (angle - swingAngle) <= 0.01f && std::abs (newPulse - pulse) <= 0.02f && countIn == countInActive)
        return;

    swingAngle = angle;
    pulse = newPulse;
    countInActive = countIn;
    repaint();
}

void TransportComponent::MetronomeButton::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        if (onRightClick)
            onRightClick();
        return;
    }

    juce::Button::mouseDown (e);
}

// The release of a right click must not finish a click the base class began.
void TransportComponent::MetronomeButton::mouseUp (const juce::MouseEvent& e)
{
    if (!e.mods.isRightButtonDown())
        juce::Button::mouseUp (e);
}

void TransportComponent::MetronomeButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const bool on = getToggleState();
    const float fw = juce::jmax (0.0f, (float) getWidth() - 1.0f);
    const float fh = juce::jmax (0.0f, (float) getHeight() - 1.0f);
    const juce::Colour teal (TransportColours::metronomeOn), yellow (TransportColours::countIn);

    auto fill = juce::Colour (Palette::trackBackground);
    auto outline = juce::Colour (Palette::frameOutline);
    auto icon = juce::Colour (Palette::secondaryText);
    auto arm = icon.brighter (0.15f);

    // The count-in look comes first, so the button lights up during a count-in even when the
    // metronome itself is switched off.
    if (countInActive)
    {
        fill = yellow.withAlpha (alphaOf (0.24f + 0.22f * pulse));
        outline = yellow;
        icon = juce::Colour (TransportColours::arming);
        arm = yellow.brighter (0.25f);
    }
    else if (on)
    {
        fill = teal.withAlpha (alphaOf (0.18f + 0.16f * pulse));
        outline = teal.interpolatedWith (juce::Colour (TransportColours::metronomeGlow), pulse);
        icon = teal;
        arm = juce::Colour (TransportColours::metronomeGlow);
    }

    const bool lit = on || countInActive;
    const bool enabled = isEnabled();
    fill = buttonFill (fill, lit, highlighted, down, enabled);

    if (!enabled)
        icon = arm = juce::Colour (Palette::disabledText);

    const juce::Rectangle<float> area (0.5f, 0.5f, fw, fh);
    g.setColour (fill);
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (outline);
    g.drawRoundedRectangle (area, 4.0f, lit ? 1.25f : 1.0f);

    // The body is a trapezium with a and b as half its top and bottom widths. For a 30 by 28
    // button, ih is 18 and iw 16.56, giving a = 3.64 and b = 7.95. The height never drops below
    // 12, and the width is also held to the button's width less 8.
    const float ih = juce::jmax (fh - 9.0f, 12.0f);
    const float iw = juce::jmin (0.92f * ih, fw - 8.0f);
    const float a = 0.22f * iw, b = 0.48f * iw;
    const float cx = 0.5f * fw + 0.5f, cy = 0.5f * fh + 0.5f;
    const float top = cy - 0.5f * ih + 0.5f, bottom = cy + 0.5f * ih + 0.5f;

    juce::Path body;
    body.startNewSubPath (cx - a, top);
    body.lineTo (cx + a, top);
    body.lineTo (cx + b, bottom);
    body.lineTo (cx - b, bottom);
    body.closeSubPath();
    body = body.createPathWithRoundedCorners (1.4f);
    g.setColour (icon.withMultipliedAlpha (lit ? 0.22f : 0.12f));
    g.fillPath (body);
    g.setColour (icon);
    g.strokePath (body,
                  juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // The arm pivots three quarters of the way down the body. m is half the body's width at that
    // height, found by interpolating between a and b, less 0.8 to keep the line inside the
    // outline; with the sizes above it is 6.07.
    const float y = bottom - 0.25f * ih;
    const float m = (y - top) / juce::jmax (ih, 1.0f) * (b - a) + a - 0.8f;
    g.setColour (icon.withAlpha ((juce::uint8) 191));
    g.drawLine (cx - m, y, cx + m, y, 1.1f);

    const float length = 0.78f * ih;
    const float sine = std::sin (swingAngle), cosine = std::cos (swingAngle);
    // Screen y grows downwards, so subtracting the cosine points the arm up, and a positive angle
    // leans it right. The weight sits 62% of the way along the arm.
    const juce::Point<float> weightAt (cx + sine * 0.62f * length, y - cosine * 0.62f * length);

    // Drawn before the arm and weight so that the glow lies behind them. Its radius runs from 4.5
    // towards 7 as the pulse nears 1.
    if (lit && pulse > 0.05f)
    {
        const float r = 4.5f + 2.5f * pulse;
        g.setColour (arm.withMultipliedAlpha (0.32f * pulse));
        g.fillEllipse (weightAt.x - r, weightAt.y - r, 2.0f * r, 2.0f * r);
    }

    g.setColour (arm);
    g.drawLine (cx, y, cx + sine * length, y - cosine * length, 1.6f);

    juce::Path weight;
    weight.addRoundedRectangle (-2.6f, -1.7f, 5.2f, 3.4f, 0.9f);
    // The weight's path is centred on the origin, so it must be rotated first and moved
    // afterwards; the other order would swing it around the component's corner.
    g.fillPath (weight, juce::AffineTransform::rotation (swingAngle).translated (weightAt));
    g.fillEllipse (cx - 1.3f, y - 1.3f, 2.6f, 2.6f);
}

//==============================================================================
void TransportComponent::setCountInBars (int bars)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const int c = juce::jlimit (0, 4, bars);
    // The engine must be written before updateCountInTooltips, which reads the count back from it.
    // The clamped value is used throughout: 7 is stored, shown and reported as 4, and -1 as off.
    // There is no early exit for an unchanged value, so listeners hear of that too.
    engine.getTransport().setCountInBars (c);
    countInButton.setBars (c);
    updateCountInTooltips();

    if (c < 1)
        setStatusMessage ("Count-In: Off", juce::Colour (TransportColours::neutral));
    else
        setStatusMessage ("Count-In: " + juce::String (c) + " Bar" + (c > 1 ? "s" : ""),
                          juce::Colour (TransportColours::arming));

    listeners.call ([c] (Listener& l) { l.countInChanged (c); });
}

void TransportComponent::setMetronomeEnabled (bool on)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Stored first because the tooltip text is built from this flag. The toggle state is then set
    // without notification, so the update does not come back as another button event.
    engine.getAudioTrackEngine().metronomeEnabled = on;
    metronomeButton.setToggleState (on, juce::dontSendNotification);
    metronomeButton.repaint();
    updateCountInTooltips();
    setStatusMessage (on ? "Metronome Click ON" : "Metronome Click OFF",
                      juce::Colour (on ? TransportColours::metronomeOn : TransportColours::neutral));
    listeners.call ([on] (Listener& l) { l.metronomeToggled (on); });
}

void TransportComponent::showCountInMenu (juce::Component* target)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The ticks come from the engine, not the buttons. A count of 3 or 4, which has no entry of
    // its own, ticks "2 Bars".
    const int bars = engine.getTransport().getCountInBars();
    juce::PopupMenu menu;
    menu.addSectionHeader ("Recording Count-In");
    menu.addItem (1, "Count-In: Off", true, bars == 0);
    menu.addItem (2, "Count-In: 1 Bar", true, bars == 1);
    menu.addItem (3, "Count-In: 2 Bars", true, bars >= 2);
    menu.addSeparator();
    menu.addItem (10, "Metronome Click (C)", true, engine.getAudioTrackEngine().metronomeEnabled.load());

    // The menu returns at once and answers later, by which time the transport bar may have been
    // deleted; the SafePointer is null in that case and the answer is dropped.
    juce::Component::SafePointer<TransportComponent> safeThis (this);
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (target != nullptr ? target : &countInButton)
                            .withMinimumWidth (170),
                        [safeThis] (int id)
                        {
                            if (safeThis != nullptr)
                                safeThis->handleCountInMenuResult (id);
                        });
}

void TransportComponent::handleCountInMenuResult (int id)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Ids 1 to 3 stand for 0 to 2 bars, so the ids in showCountInMenu must stay in step with this.
    // A dismissed menu reports 0 and changes nothing. Id 10 inverts the flag as it is now, not as
    // it was when the menu opened.
    if (id >= 1 && id <= 3)
        setCountInBars (id - 1);
    else if (id == 10)
        setMetronomeEnabled (!engine.getAudioTrackEngine().metronomeEnabled.load());
}

void TransportComponent::updateCountInTooltips()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const bool on = engine.getAudioTrackEngine().metronomeEnabled.load();
    metronomeButton.setTooltip ("Metronome Click (C): " + juce::String (on ? "ON" : "OFF")
                                + " - Right-click for Count-In");

    const int b = engine.getTransport().getCountInBars();

    if (b > 0)
    {
        const auto barText = juce::String (b) + (b == 1 ? " Bar" : " Bars");
        countInButton.setTooltip ("Count-In: " + barText
                                  + " - Click to cycle (Off / 1 Bar / 2 Bars) or right-click to choose. Plays "
                                  + barText + " of click before audio recording begins.");
    }
    else
    {
        countInButton.setTooltip ("Count-In: Off - Click to cycle (Off / 1 Bar / 2 Bars) or right-click to "
                                  "choose. Plays click bars before audio recording begins.");
    }
}

void TransportComponent::syncCountInAndMetronome()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    bool changed = false;
    const bool on = engine.getAudioTrackEngine().metronomeEnabled.load();

    if (on != metronomeButton.getToggleState())
    {
        metronomeButton.setToggleState (on, juce::dontSendNotification);
        metronomeButton.repaint();
        changed = true;
    }

    // Clamped to the same range as setBars. Otherwise an engine value of 6 would differ from the
    // button's 4 on every call and rebuild the tooltips each time.
    const int bars = juce::jlimit (0, 4, engine.getTransport().getCountInBars());

    if (bars != countInButton.bars)
    {
        countInButton.setBars (bars);
        changed = true;
    }

    if (changed)
        updateCountInTooltips();
}

void TransportComponent::updateCountInAndMetronomeAnimation (bool countIn)
{
    auto& tracks = engine.getAudioTrackEngine();
    constexpr float pi = juce::MathConstants<float>::pi;

    if (countIn)
    {
        // Beats left drive the display. With 3.9 left the pill shows 4 and the flash is 1 - 0.1 *
        // 3.2 = 0.68; it has faded to 0 by 3.6875. The jmax calls hold the count at 0 or above and
        // the number shown at 1 or above if the elapsed beats overrun the length.
        const double left = juce::jmax (0.0, tracks.countInLengthBeats.load() - tracks.countInElapsedBeats.load());
        const int shown = juce::jmax (1, (int) std::ceil (left));
        const auto flash = (float) juce::jlimit (0.0, 1.0, 1.0 - (1.0 - (left - std::floor (left))) * 3.2);
        // One full swing takes two beats, so the arm is at opposite ends on successive beats: 0.42
        // with 4 left, -0.42 with 3 left.
        metronomeButton.setPulse (std::cos ((float) std::fmod (left, 2.0) * pi) * 0.42f, flash, true);
        countInButton.setCountInState (true, shown, flash);
        return;
    }

    // Clears the pill as soon as the count-in is over, whether or not the metronome runs.
    countInButton.setCountInState (false, 0, 0.0f);
    const bool running = hxv::isRunning (engine.getTransport().getState());
    float angle = 0.38f, flash = 0.0f;

    if (running && tracks.metronomeEnabled.load())
    {
        double tempo = engine.getTransport().getBpm();

        // Without a usable engine tempo the application's is taken, but at least 40, so the arm
        // still moves.
        if (tempo <= 0.0)
            tempo = juce::jmax (40, appState.getBpm());

        // The beat follows from position and tempo alone, so a seek needs no reset. At 1.5 s and
        // 120 bpm it is 3.0: full flash, arm at 0.42. The flash is gone about 0.29 of a beat
        // later.
        const double beats = juce::jmax (0.0, engine.getPlayback().getCurrentPosition()) * tempo / 60.0;
        flash = (float) juce::jlimit (0.0, 1.0, 1.0 - (beats - std::floor (beats)) * 3.5);
        angle = -0.42f * std::cos ((float) std::fmod (beats, 2.0) * pi);
    }

    // When stopped or switched off this passes the rest pose of 0.38 with no flash, so repeated
    // idle calls end in setPulse's early return and cause no repaint.
    metronomeButton.setPulse (angle, flash, false);
}
