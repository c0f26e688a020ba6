#include "util/Utf8Text.h"
#include "util/RegularFile.h"

#include <cstring>

namespace util
{
namespace
{
bool isContinuation (unsigned char c) noexcept { return (c & 0xc0) == 0x80; }

size_t lengthBeforeZero (const char* bytes, size_t numBytes) noexcept
{
    const auto* zero = numBytes > 0 ? static_cast<const char*> (std::memchr (bytes, 0, numBytes)) : nullptr;
    return zero != nullptr ? (size_t) (zero - bytes) : numBytes;
}

/** The length of the well-formed sequence at bytes, or 0. Well-formed as Unicode defines it: no
    overlong form, no surrogate, nothing above U+10FFFF. JUCE's own check lets all three through, and
    its String then measures such text one way and copies it another. */
size_t wellFormedSequenceLength (const unsigned char* bytes, size_t available) noexcept
{
    const auto lead = bytes[0];

    if (lead < 0x80)
        return 1;

    size_t length = 0;
    unsigned char low = 0x80, high = 0xbf; // the range of the second byte

    if (lead >= 0xc2 && lead <= 0xdf)      length = 2;
    else if (lead == 0xe0)               { length = 3; low = 0xa0; }
    else if (lead == 0xed)               { length = 3; high = 0x9f; }
    else if (lead >= 0xe1 && lead <= 0xef) length = 3;
    else if (lead == 0xf0)               { length = 4; low = 0x90; }
    else if (lead == 0xf4)               { length = 4; high = 0x8f; }
    else if (lead >= 0xf1 && lead <= 0xf3) length = 4;
    else                                   return 0;

    if (available < length || bytes[1] < low || bytes[1] > high)
        return 0;

    for (size_t i = 2; i < length; ++i)
        if (! isContinuation (bytes[i]))
            return 0;

    return length;
}

bool isValidRange (const char* text, size_t length) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);

    for (size_t i = 0; i < length;)
    {
        if (bytes[i] < 0x80)
        {
            ++i;
            continue;
        }

        const auto n = wellFormedSequenceLength (bytes + i, length - i);

        if (n == 0)
            return false;

        i += n;
    }

    return true;
}

juce::String textOf (const char* start, size_t length)
{
    // The pointer form takes a size_t span; fromUTF8 would narrow it to int.
    return length == 0 ? juce::String()
                       : juce::String (juce::CharPointer_UTF8 (start), juce::CharPointer_UTF8 (start + length));
}

juce::String withReplacements (const char* bytes, size_t length)
{
    static const char replacement[] = "\xef\xbf\xbd";
    juce::MemoryOutputStream out (length + 16);

    for (size_t i = 0; i < length;)
    {
        const auto need = wellFormedSequenceLength (reinterpret_cast<const unsigned char*> (bytes) + i, length - i);

        if (need > 0)
        {
            out.write (bytes + i, need);
            i += need;
        }
        else
        {
            out.write (replacement, 3);
            ++i;
        }
    }

    return textOf (static_cast<const char*> (out.getData()), out.getDataSize());
}

juce::String asLatin1 (const char* bytes, size_t length)
{
    juce::MemoryOutputStream out (length + length / 4 + 16);

    for (size_t i = 0; i < length; ++i)
        out.appendUTF8Char ((juce::juce_wchar) (unsigned char) bytes[i]);

    return textOf (static_cast<const char*> (out.getData()), out.getDataSize());
}
} // namespace

bool isValidUtf8 (const void* data, size_t numBytes) noexcept
{
    if (data == nullptr)
        return numBytes == 0;

    const auto* bytes = static_cast<const char*> (data);
    return isValidRange (bytes, lengthBeforeZero (bytes, numBytes));
}

bool isValidUtf8 (const juce::String& text) noexcept
{
    // The stored bytes up to their zero, measured raw: the framework's own length walks the text as
    // UTF-8 and stops early or late on exactly the bytes this check is for.
    const char* raw = text.toRawUTF8();
    return isValidRange (raw, std::strlen (raw));
}

std::optional<juce::String> textFromBytes (const void* data, size_t numBytes, BadUtf8 policy)
{
    if (data == nullptr || numBytes == 0)
        return juce::String();

    const auto* bytes = static_cast<const char*> (data);
    auto length = lengthBeforeZero (bytes, numBytes);

    if (length >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes))
    {
        bytes += 3;
        length -= 3;
    }

    if (isValidRange (bytes, length))
        return textOf (bytes, length);

    switch (policy)
    {
        case BadUtf8::replace:      return withReplacements (bytes, length);
        case BadUtf8::readAsLatin1: return asLatin1 (bytes, length);
        case BadUtf8::refuse:       break;
    }

    return std::nullopt;
}

juce::String tooLargeText (juce::int64 limitBytes)
{
    return "larger than " + juce::String (limitBytes / (1024 * 1024)) + " MiB";
}

std::optional<juce::String> readTextFile (const juce::File& file, BadUtf8 policy, juce::String* error,
                                          juce::int64 maxBytes)
{
    juce::MemoryBlock bytes;

    // A pipe or device would hold the open until something writes to it.
    if (const auto reason = notARegularFile (file); file.exists() && reason.isNotEmpty())
    {
        if (error != nullptr)
            *error = "Could not read " + file.getFullPathName() + ": " + reason;

        return std::nullopt;
    }

    // The size is checked before anything is read; a file that grows meanwhile is cut at the limit and refused.
    if (file.existsAsFile() && file.getSize() > maxBytes)
    {
        if (error != nullptr)
            *error = "Could not read " + file.getFullPathName() + ": " + tooLargeText (maxBytes);

        return std::nullopt;
    }

    juce::FileInputStream in (file);

    if (! file.existsAsFile() || ! in.openedOk())
    {
        if (error != nullptr)
            *error = "Could not read " + file.getFullPathName();

        return std::nullopt;
    }

    in.readIntoMemoryBlock (bytes, (ssize_t) maxBytes + 1);

    if ((juce::int64) bytes.getSize() > maxBytes)
    {
        if (error != nullptr)
            *error = "Could not read " + file.getFullPathName() + ": " + tooLargeText (maxBytes);

        return std::nullopt;
    }

    auto text = textFromBytes (bytes.getData(), bytes.getSize(), policy);

    if (error != nullptr)
        *error = text.has_value() ? juce::String() : "Not valid UTF-8 text: " + file.getFullPathName();

    return text;
}
} // namespace util
