#pragma once

#include "project/Identifiers.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace projecttest
{
/** The display name of the chain stored for a bus id, empty when there is none. */
inline juce::String chainName (const juce::ValueTree& project, const juce::String& bus)
{
    for (const auto& child : project.getChildWithName (Project::IDs::FX_CHAINS))
        if (child.getProperty (Project::IDs::bus).toString() == bus)
            return child.getProperty (Project::IDs::displayName).toString();
    return {};
}

/** The name of the instrument entry stored for a track index, empty when there is none. */
inline juce::String instrumentEntryName (const juce::ValueTree& project, int index)
{
    for (const auto& child : project.getChildWithName (Project::IDs::INSTRUMENTS))
        if ((int) child.getProperty (Project::IDs::index, -1) == index)
            return child.getProperty (Project::IDs::name).toString();
    return {};
}

/** One property of every child of a list (notes, events) that sits on the given track. */
inline std::vector<int> valuesOnTrack (const juce::ValueTree& project,
                                       const juce::Identifier& list,
                                       int track,
                                       const juce::Identifier& property)
{
    std::vector<int> values;
    for (const auto& child : project.getChildWithName (list))
        if ((int) child.getProperty (Project::IDs::c) == track)
            values.push_back (child.getProperty (property));
    return values;
}
} // namespace projecttest
