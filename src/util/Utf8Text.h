#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Where bytes from outside (files, datagrams, HTTP bodies, MIDI meta events) become text.

    JUCE builds a juce::String from bytes without checking them, and its character pointer steps
    past the terminating zero after a truncated lead byte; its own check lets overlong forms,
    surrogates and code points above U+10FFFF through, which its String then measures one way and
    copies another. So every border checks the bytes here first, as Unicode defines well-formed
    UTF-8, and either refuses them or reads them another way. */
namespace util
{
/** What to do with bytes that are not well-formed UTF-8. */
enum class BadUtf8
{
    refuse,        // no text at all
    replace,       // each bad byte reads as U+FFFD
    readAsLatin1   // the whole text is read one character per byte
};

/** True when the bytes, up to numBytes or to the first zero byte, are well-formed UTF-8. */
bool isValidUtf8 (const void* data, size_t numBytes) noexcept;

/** The same check for a String built elsewhere; its bytes are read up to their terminating zero only. */
bool isValidUtf8 (const juce::String& text) noexcept;

/** The text of the bytes. It ends at the first zero byte, as a juce::String must; a leading UTF-8
    byte-order mark is dropped. Empty only when the policy is refuse and the bytes are bad. */
std::optional<juce::String> textFromBytes (const void* data, size_t numBytes, BadUtf8 policy);

/** Files of text above this size are refused unless the reader names its own limit. */
constexpr juce::int64 largestTextFile = (juce::int64) 64 * 1024 * 1024;

/** "larger than 64 MiB" and the like: why a file over a reader's limit was refused. */
juce::String tooLargeText (juce::int64 limitBytes);

/** Reads a whole file as text. Empty, with error set, when it cannot be read, is larger than
    maxBytes or its bytes are refused. */
std::optional<juce::String> readTextFile (const juce::File& file, BadUtf8 policy, juce::String* error = nullptr,
                                          juce::int64 maxBytes = largestTextFile);
} // namespace util
