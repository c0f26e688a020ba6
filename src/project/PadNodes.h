#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>

namespace hxv
{
struct MpcPadSettings;
}

namespace Project
{
constexpr int padsPerKit = 16;
constexpr const char* padInstrumentId = "mpc_pads";

/** Writes pad i into the kit's first "PAD" whose "index" is i, appending one when there is none.
    Other children and pads with other indexes are left alone. */
void writePadNodes (juce::ValueTree kit,
                    const std::array<hxv::MpcPadSettings, padsPerKit>& pads,
                    juce::UndoManager* undoManager);

/** Mirrors every field of the pad into the node under the same name; "gainDb" is clamped to
    -24..24 and only kept when it is not 0. */
void writePadNode (juce::ValueTree padNode,
                   int padIndex,
                   const hxv::MpcPadSettings& pad,
                   juce::UndoManager* undoManager);

/** The pad a node written by writePadNode holds; a field the node lacks keeps the fresh pad's value. */
hxv::MpcPadSettings readPadNode (const juce::ValueTree& padNode);
} // namespace Project
