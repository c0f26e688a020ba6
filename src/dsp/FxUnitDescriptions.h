#pragma once

#include "dsp/TrackFxChain.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace hxv
{
/** One parameter of an effect unit type: the key the chain's JSON stores it under, the older keys
    read when that one is missing, its range, default and how the panel shows it. */
struct FxParameterDescription
{
    enum Kind
    {
        knob = 0,
        toggle = 1,
        choice = 2
    };

    /** Where the range applies: clamped by the builder; only the knob's travel (the processor
        takes any value and limits it itself); a key the processor does not read; or clamped and
        applied by the chain as the unit's output or input gain in decibels. */
    enum Reach
    {
        clamped = 0,
        knobOnly = 1,
        panelOnly = 2,
        outputGain = 3,
        inputGain = 4
    };

    const char* id;
    std::vector<const char*> aliases;
    const char* label; // the knob's label; empty keeps the parameter off the panel
    const char* unit; // " dB", " dBFS", " Hz", " ms", " s", "%", "%raw", ":1" or empty
    float minimum, maximum, defaultValue;
    int decimals;
    const char* help; // what it does; the tooltip adds the range
    Kind kind = knob;
    std::vector<const char*> choiceNames = {};
    Reach reach = clamped;

    bool onPanel() const noexcept { return label != nullptr && *label != 0; }
    float clamp (float value) const noexcept;
};

/** The unit's "parameters" as the builder reads them: a key counts only when it exists and is not
    void (JSON null); a missing key falls back to its aliases, then to the default. */
class FxUnitParameters
{
public:
    explicit FxUnitParameters (const juce::var& parameters);

    bool has (const char* key) const;
    float get (const char* key, float fallback) const;
    /** The parameter's value, from its key or the first alias given, clamped to its range where
        the builder clamps it. */
    float value (const FxParameterDescription& parameter) const;
    bool given (const FxParameterDescription& parameter) const;

private:
    juce::DynamicObject* object;
};

struct BuiltFxProcessor
{
    std::unique_ptr<Audio::ProcessorBase> processor;
    bool hasTail = false;
};

struct FxUnitDescription;

/** Builds the prepared processor from the unit's parameters; gains the chain owns go on the unit. */
using FxProcessorFactory = BuiltFxProcessor (*) (const FxUnitDescription&, const FxUnitParameters&, FxChainUnit&,
                                                  double rate, int blockSize);

/** One effect unit type: everything the builder, the editors, the add menu and the tests know of it. */
struct FxUnitDescription
{
    const char* id;
    std::vector<const char*> aliases; // lower case; the id itself always matches
    const char* shortName; // the tile's label; empty keeps the type out of the editors
    const char* displayName;
    juce::uint32 colour;
    const char* menuSection; // the add menu's heading
    const char* menuText;
    bool storesDefaults; // a new unit is written with every panel parameter's default
    std::vector<FxParameterDescription> parameters;
    FxProcessorFactory build;

    bool inEditors() const noexcept { return shortName != nullptr && *shortName != 0; }
    /** The parameter with the id; asserts and returns the first when there is none. */
    const FxParameterDescription& parameter (const char* parameterId) const;
    const FxParameterDescription* findParameter (const juce::String& key) const;
};

/** Every unit type, in the add menu's order. */
const std::vector<FxUnitDescription>& getFxUnitDescriptions();

/** The type a unit's type text names (trimmed, any case, id or alias), or nullptr. */
const FxUnitDescription* findFxUnitDescription (const juce::String& type);

/** The range as a tooltip states it ("-18 to +18 dB", "1.2 to 16 kHz", "0% to 200%"); empty for
    a toggle or a choice. */
juce::String describeFxParameterRange (const FxParameterDescription& parameter);
} // namespace hxv
