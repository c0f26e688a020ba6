#pragma once

#include <juce_osc/juce_osc.h>

#include <vector>

/** One OSC datagram, read without JUCE's own parser.

    JUCE's OSCReceiver turns the address and string arguments into text before checking them, so a
    datagram with bad bytes makes it copy with a negative size. This reader checks every byte
    first: the address must be printable ASCII starting with '/', each string argument valid
    UTF-8, every string and blob padded with zeros, and each bundle element exactly its declared
    size. It takes the argument types JUCE takes (i, f, s, b, r). A datagram that breaks any rule
    is refused whole, as JUCE refuses one with an unknown type. */
struct OscPacket
{
    /** The messages in the datagram; those of bundles come depth first, in order. */
    std::vector<juce::OSCMessage> messages;
    /** Why the datagram was refused; empty when it was well made. */
    juce::String error;
};

OscPacket decodeOscPacket (const void* data, size_t numBytes);
