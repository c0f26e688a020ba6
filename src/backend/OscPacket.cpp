/*
 * Decodes one datagram by recursive descent over a bounded cursor. decodeOscPacket starts
 * readElement on all the bytes; that picks readMessage or readBundle by the first byte, and
 * readBundle calls readElement again for each of its elements. Messages gather in one shared
 * vector, and the first failure sets the error text and unwinds through false returns.
 */
#include "backend/OscPacket.h"

#include "util/Utf8Text.h"

#include <cstring>

namespace
{
// A datagram holds at most 65507 bytes, but nesting is still bounded so the reader's stack is.
constexpr int maxBundleDepth = 8;

// A read position that cannot pass its end: each reader checks the bytes left before it moves, and
// one that fails leaves the position where it was.
class Cursor
{
public:
    Cursor (const uint8_t* start, size_t size) : p (start), end (start + size) {}

    size_t left() const noexcept { return (size_t) (end - p); }
    const uint8_t* position() const noexcept { return p; }

    bool word (uint32_t& value) noexcept
    {
        if (left() < 4)
            return false;

        // OSC numbers are big-endian: the bytes 00 00 01 00 give 256.
        value = ((uint32_t) p[0] << 24) | ((uint32_t) p[1] << 16) | ((uint32_t) p[2] << 8) | (uint32_t) p[3];
        p += 4;
        return true;
    }

    bool skip (size_t count) noexcept
    {
        if (left() < count)
            return false;

        p += count;
        return true;
    }

    /** Bytes followed by zero padding up to a multiple of four. */
    bool padded (size_t length, size_t paddedLength) noexcept
    {
        if (paddedLength > left())
            return false;

        for (size_t i = length; i < paddedLength; ++i)
            if (p[i] != 0)
                return false;

        p += paddedLength;
        return true;
    }

    /** A zero-terminated string, padded; length excludes the terminator. */
    bool string (const char*& text, size_t& length) noexcept
    {
        // The search stops at the cursor's end, so a string without a terminator is refused rather
        // than read into what follows.
        const auto* zero = static_cast<const uint8_t*> (std::memchr (p, 0, left()));

        if (zero == nullptr)
            return false;

        text = reinterpret_cast<const char*> (p);
        length = (size_t) (zero - p);
        // Adding 4 leaves room for at least one zero: a length of 3 takes 4 bytes, a length of 4
        // takes 8.
        return padded (length, (length + 4) & ~(size_t) 3);
    }

private:
    const uint8_t* p;
    const uint8_t* const end;
};

bool isPrintableAscii (const char* text, size_t length) noexcept
{
    // Bytes from 0x80 up fail whether char is signed or not: they are either negative or above
    // '~'.
    for (size_t i = 0; i < length; ++i)
        if (text[i] < ' ' || text[i] > '~')
            return false;

    return true;
}

juce::String textOf (const char* text, size_t length)
{
    return juce::String::fromUTF8 (text, (int) length);
}

// Reads one argument by its type tag and appends it to the message. A case that breaks out of the
// switch ran short of bytes or found bad padding, and shares the error at the end; other failures
// set their own text and return.
bool readArgument (Cursor& in, char type, juce::OSCMessage& message, juce::String& error)
{
    uint32_t word = 0;

    switch (type)
    {
        case 'i':
            if (! in.word (word))
                break;

            message.addInt32 ((juce::int32) word);
            return true;

        case 'f':
        {
            if (! in.word (word))
                break;

            float value = 0.0f;
            // Copies the bit pattern rather than converting the number: 0x3F800000 becomes 1.0.
            std::memcpy (&value, &word, sizeof (value));
            message.addFloat32 (value);
            return true;
        }

        case 's':
        {
            const char* text = nullptr;
            size_t length = 0;

            if (! in.string (text, length))
                break;

            // Must come before textOf, which hands the bytes to JUCE as UTF-8.
            if (! util::isValidUtf8 (text, length))
            {
                error = "a string argument that is not UTF-8";
                return false;
            }

            message.addString (textOf (text, length));
            return true;
        }

        case 'b':
        {
            // The upper limit keeps the rounding below from overflowing, even with a 32-bit
            // size_t.
            if (! in.word (word) || word > 0x7fffffffu)
                break;

            const auto* start = in.position();
            const auto size = (size_t) word;

            // A blob has no terminator, so 4 bytes stay 4 and 5 take 8. start was saved first
            // because padded moves the cursor.
            if (! in.padded (size, (size + 3) & ~(size_t) 3))
                break;

            message.addBlob (juce::MemoryBlock (start, size));
            return true;
        }

        case 'r':
            if (! in.word (word))
                break;

            message.addColour (juce::OSCColour::fromInt32 (word));
            return true;

        default:
            error = "an unsupported argument type";
            return false;
    }

    error = "an argument cut short";
    return false;
}

bool readMessage (Cursor& in, std::vector<juce::OSCMessage>& out, juce::String& error)
{
    const char* address = nullptr;
    size_t addressLength = 0;

    if (! in.string (address, addressLength) || addressLength == 0 || address[0] != '/'
        || ! isPrintableAscii (address, addressLength))
    {
        error = "an address that is not printable ASCII";
        return false;
    }

    const char* types = nullptr;
    size_t typeCount = 0;

    if (! in.string (types, typeCount) || typeCount == 0 || types[0] != ',')
    {
        error = "no type tag string";
        return false;
    }

    std::unique_ptr<juce::OSCMessage> message;

    // OSCAddressPattern throws on a malformed pattern; caught here, it becomes an ordinary
    // refusal.
    try
    {
        message = std::make_unique<juce::OSCMessage> (juce::OSCAddressPattern (textOf (address, addressLength)));
    }
    catch (const juce::OSCFormatError&)
    {
        error = "an address with characters OSC does not allow";
        return false;
    }

    // Starts at 1 to pass the comma: ",if" reads an int32, then a float32.
    for (size_t i = 1; i < typeCount; ++i)
        if (! readArgument (in, types[i], *message, error))
            return false;

    out.push_back (std::move (*message));
    return true;
}

// Declared ahead because bundles and elements call each other.
bool readElement (Cursor& in, int depth, std::vector<juce::OSCMessage>& out, juce::String& error);

bool readBundle (Cursor& in, int depth, std::vector<juce::OSCMessage>& out, juce::String& error)
{
    const char* tag = nullptr;
    size_t tagLength = 0;

    // "#bundle" and its terminator fill 8 bytes; the 8 skipped after them are the time tag, which
    // has no effect on delivery.
    if (! in.string (tag, tagLength) || tagLength != 7 || std::memcmp (tag, "#bundle", 7) != 0 || ! in.skip (8))
    {
        error = "a bundle without its header";
        return false;
    }

    // The outermost bundle has depth 0, so eight levels pass and a ninth is refused.
    if (depth >= maxBundleDepth)
    {
        error = "bundles nested too deeply";
        return false;
    }

    // A bundle with no elements is well formed and adds no messages.
    while (in.left() > 0)
    {
        uint32_t size = 0;

        if (! in.word (size) || size < 4 || size > in.left())
        {
            error = "a bundle element of a wrong size";
            return false;
        }

        // The element gets its own cursor over just its declared bytes, so it cannot read into the
        // next one. The outer cursor moves past it afterwards.
        Cursor element (in.position(), size);

        if (! readElement (element, depth + 1, out, error))
            return false;

        in.skip (size);
    }

    return true;
}

// An element fills its cursor exactly: a message or a bundle, and nothing after it.
bool readElement (Cursor& in, int depth, std::vector<juce::OSCMessage>& out, juce::String& error)
{
    if (in.left() == 0)
    {
        error = "an empty element";
        return false;
    }

    const auto first = *in.position();
    const bool ok = first == '/' ? readMessage (in, out, error)
                  : first == '#' ? readBundle (in, depth, out, error)
                                 : false;

    if (! ok)
    {
        // Still empty only when the first byte matched neither kind.
        if (error.isEmpty())
            error = "neither a message nor a bundle";

        return false;
    }

    if (in.left() != 0)
    {
        error = "bytes after the end of a message";
        return false;
    }

    return true;
}
} // namespace

OscPacket decodeOscPacket (const void* data, size_t numBytes)
{
    OscPacket packet;

    if (data == nullptr)
    {
        packet.error = "an empty datagram";
        return packet;
    }

    Cursor in (static_cast<const uint8_t*> (data), numBytes);

    if (! readElement (in, 0, packet.messages, packet.error))
    {
        // Elements before the bad one may already have added messages; clearing them refuses the
        // datagram whole.
        packet.messages.clear();
        packet.error = "OSC datagram refused: " + packet.error;
    }

    return packet;
}
