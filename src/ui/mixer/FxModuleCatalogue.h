#pragma once

#include "ui/FXUnit.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** Colours of the effect editors (the strip, its tiles, the parameter panel, the inline cards). */
namespace FxColours
{
constexpr juce::uint32 windowBackground = 0xff1e1e1e;
constexpr juce::uint32 panelBackground = 0xff252526;
constexpr juce::uint32 outline = 0xff3f3f46;
constexpr juce::uint32 buttonBackground = 0xff2d2d30;
constexpr juce::uint32 brightText = 0xffe6e6ec;
constexpr juce::uint32 secondaryText = 0xffa6a6b2;
constexpr juce::uint32 dimText = 0xff686874;
constexpr juce::uint32 accent = 0xff007acc;
constexpr juce::uint32 enabledGreen = 0xff4caf50;
constexpr juce::uint32 highlightOrange = 0xffffb74d;
constexpr juce::uint32 dropIndicator = 0xff1e90ff;
constexpr juce::uint32 routingFill = 0x4726c6da;
constexpr juce::uint32 routingText = 0xff51d1e1;
constexpr juce::uint32 cardFill = 0xff24262c;
constexpr juce::uint32 busCardBackground = 0xff16171b;
constexpr juce::uint32 rackBackground = 0xff1a1a1f;
constexpr juce::uint32 transparent = 0x00000000;

/** Each of red, green and blue raised to 255 - 0.8 (255 - c), alpha kept. */
juce::Colour brighterAccent (juce::Colour c) noexcept;
} // namespace FxColours

/** One editable parameter of a module type as the parameter panel shows it. */
struct FxParameterSpec
{
    enum Kind
    {
        knob = 0,
        toggle = 1,
        choice = 2
    };

    juce::String label;
    juce::String parameterId;
    juce::String unitSuffix; // " dB", " dBFS", " Hz", " ms", " s", "%", "%raw", ":1" or empty
    float minimum = 0.0f, maximum = 1.0f, defaultValue = 0.0f;
    int decimals = 0;
    juce::String helpText;
    int kind = knob;
    juce::StringArray choiceNames;
};

/** The canonical type id ("clipper" ... "filter") of a module type text, or the text trimmed and
    lower-cased when it names none of the twelve. */
juce::String normaliseFxModuleType (const juce::String& type);

juce::String getFxModuleShortName (const juce::String& type);
juce::Colour getFxModuleColour (const juce::String& type);
juce::String getFxRoutingLabel (int routing);
/** The unit's "routing" parameter rounded and clamped to 0..2; missing is stereo (0). */
int readFxRouting (const FXUnit& unit);

/** Draws the type's line glyph centred in the area. */
void drawFxModuleIcon (juce::Graphics& g, const juce::String& type, juce::Rectangle<float> area, juce::Colour colour);

/** A new unit of the type: a fresh id, the type's display name and its starting parameters. */
FXUnit createDefaultFxModule (const juce::String& type);

/** The parameters the panel shows for the type, in display order; any type outside the twelve gets
    the filter set. */
const std::vector<FxParameterSpec>& getFxParameterSpecs (const juce::String& type);

juce::String formatFxParameterValue (float value, const FxParameterSpec& spec);
/** The value text rules on their own: a toggle's or choice's names, "OFF" below 40 Hz for
    "xover_hz", kilohertz, percent, ratio, signed decibels, else the number and its unit. */
juce::String formatFxValueText (float value,
                                const juce::String& parameterId,
                                const juce::String& unit,
                                int decimals,
                                int kind,
                                const juce::StringArray& names);

/** A number with the given decimals; 0 decimals is the classic stream's general notation. */
juce::String formatFxNumber (double value, int decimals);
