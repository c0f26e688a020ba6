#include "project/DrumKitName.h"

namespace Project
{
bool isDrumKitName (const juce::String& trackName, const juce::String& instrumentId)
{
    const auto id = instrumentId.trim().toLowerCase();

    if (id == "mpc_pads")
        return false;

    if (id == "gm_program:drums" || id == "midi:drums" || id == "drums" || id.contains ("drum_kit")
        || id.contains ("drumkit"))
        return true;

    const auto name = trackName.trim().toLowerCase();

    if (name.isEmpty() || name.contains ("steel drum"))
        return false;

    if (name == "drums" || name == "drum")
        return true;

    for (auto* prefix : { "drums ", "drums:", "drum ", "drum:" })
        if (name.startsWith (prefix))
            return true;

    for (auto* word : { "(drums)", "(drum)", "drum kit", "drumkit" })
        if (name.contains (word))
            return true;

    return false;
}
} // namespace Project
