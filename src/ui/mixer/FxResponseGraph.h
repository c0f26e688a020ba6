#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** The picture of what an effect unit does with its settings (a transfer curve, an envelope, a
    frequency response...). It is built from the values when they change, so painting only
    replays the finished paths. Message thread only. */
class FxResponseGraph
{
public:
    /** The value of a parameter id, or the fallback when the unit does not hold it. */
    using ValueReader = std::function<float (const juce::String& parameterId, float fallback)>;

    /** Builds the picture of a unit of the type in the area; an empty type is the neutral frame. */
    void build (const juce::String& type,
                const juce::String& displayName,
                const ValueReader& valueOf,
                juce::Rectangle<float> area);
    void clear();

    void draw (juce::Graphics& g) const;

    juce::Rectangle<float> getArea() const noexcept { return area; }
    const juce::String& getTitle() const noexcept { return title; }
    /** The texts drawn over the curves, the title last. */
    juce::StringArray getTexts() const;
    /** The bounds of everything drawn, for checking that nothing leaves the area. */
    juce::Rectangle<float> getDrawnBounds() const;

private:
    struct Shape
    {
        juce::Path path;
        juce::Colour colour;
        float strokeWidth = 0.0f; // 0 fills the path
        bool curvedJoints = true;
    };

    struct Text
    {
        juce::String text;
        juce::Rectangle<float> box;
        juce::Font font;
        juce::Colour colour;
        juce::Justification justification{ juce::Justification::centredLeft };
    };

    void fill (juce::Path path, juce::Colour colour);
    void fillRect (juce::Rectangle<float> r, juce::Colour colour);
    void stroke (juce::Path path, juce::Colour colour, float width, bool curved);
    void line (juce::Point<float> from, juce::Point<float> to, float width, juce::Colour colour);

    void buildClipper (const ValueReader&, juce::Colour accent);
    void buildTransient (const ValueReader&, juce::Colour accent);
    void buildMidSide (const ValueReader&, juce::Colour accent);
    void buildMultiband (const ValueReader&, juce::Colour accent);
    void buildEq (const ValueReader&, juce::Colour accent);
    void buildDynamics (const ValueReader&, juce::Colour accent, bool limiter);
    void buildSaturation (const ValueReader&, juce::Colour accent);
    void buildReverb (const ValueReader&, juce::Colour accent);
    void buildDelay (const ValueReader&, juce::Colour accent);
    void buildWave (const ValueReader&, juce::Colour accent, bool filter);

    juce::Rectangle<float> area;
    float px = 0, py = 0, pw = 0, ph = 0, pb = 0, pm = 0;
    std::vector<Shape> shapes;
    std::vector<Text> texts;
    juce::String title;
};
