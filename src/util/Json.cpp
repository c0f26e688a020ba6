/*
 * Turns juce::var trees into strict JSON text and back. Writing recurses through write and
 * writeContainer into one memory stream. Reading checks the UTF-8 first, then lets RapidJSON send
 * events to VarBuilder, which keeps the unfinished containers on its own stack and converts number
 * text itself. Numbers pass through to_chars and from_chars both ways, so a finite double survives
 * the round trip. No state outlives a call.
 */
#include "util/Json.h"

#include "util/Utf8Text.h"

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace util
{
namespace
{
constexpr int indentSize = 2;
constexpr const char* newLine = "\r\n"; // juce::NewLine::getDefault(), which JUCE's writer uses

void writeHexEscape (juce::MemoryOutputStream& out, juce::juce_wchar c)
{
    out << "\\u" << juce::String::toHexString ((int) c).paddedLeft ('0', 4);
}

void writeUtf8 (juce::MemoryOutputStream& out, juce::juce_wchar c)
{
    // Four bytes hold the longest UTF-8 sequence; dest.write adds no terminator, so the length is
    // worked out from c.
    char bytes[4];
    juce::CharPointer_UTF8 dest (bytes);
    dest.write (c);
    out.write (bytes, juce::CharPointer_UTF8::getBytesRequiredFor (c));
}

void writeString (juce::MemoryOutputStream& out, const juce::String& text)
{
    out << '"';

    for (auto t = text.getCharPointer(); ! t.isEmpty();)
    {
        auto c = t.getAndAdvance();

        switch (c)
        {
            case '"':  out << "\\\""; break;
            case '\\': out << "\\\\"; break;
            case '\b': out << "\\b"; break;
            case '\f': out << "\\f"; break;
            case '\t': out << "\\t"; break;
            case '\r': out << "\\r"; break;
            case '\n': out << "\\n"; break;

            default:
                // JSON would allow 0x7f to stand raw, but it is escaped with the control
                // characters below 0x20.
                if (c < 0x20 || c == 0x7f)
                    writeHexEscape (out, c);
                else if (c < 0x80)
                    out << (char) c;
                else if ((c >= 0xd800 && c <= 0xdfff))
                    writeHexEscape (out, c); // a lone surrogate cannot be written as UTF-8
                else if (c > 0x10ffff)
                    writeUtf8 (out, 0xfffd);
                else
                    writeUtf8 (out, c);
                break;
        }
    }

    out << '"';
}

void writeSpaces (juce::MemoryOutputStream& out, int count)
{
    out.writeRepeatedByte (' ', (size_t) count);
}

void write (juce::MemoryOutputStream& out, const juce::var& v, int indent, bool oneLine);

// Lays out arrays and objects alike; writeItem adds only the item itself, after the indentation
// and before the comma. The closing bracket lines up with the line that opened the container.
template <typename Items, typename WriteItem>
void writeContainer (juce::MemoryOutputStream& out, char open, char close, const Items& items, int count,
                     int indent, bool oneLine, WriteItem&& writeItem)
{
    out << open;

    // An empty array stays "[]", but an empty object still breaks over two lines. The test before
    // the closing bracket must match this one, or the bracket loses its indentation.
    if (! oneLine && (count > 0 || open == '{'))
        out << newLine;

    for (int i = 0; i < count; ++i)
    {
        if (! oneLine)
            writeSpaces (out, indent + indentSize);

        writeItem (items, i);

        if (i < count - 1)
        {
            if (oneLine)
                out << ", ";
            else
                out << ',' << newLine;
        }
        else if (! oneLine)
        {
            out << newLine;
        }
    }

    if (! oneLine && (count > 0 || open == '{'))
        writeSpaces (out, indent);

    out << close;
}

void write (juce::MemoryOutputStream& out, const juce::var& v, int indent, bool oneLine)
{
    if (v.isString())
    {
        writeString (out, v.toString());
    }
    else if (v.isBool())
    {
        out << ((bool) v ? "true" : "false");
    }
    else if (v.isInt())
    {
        out << juce::String ((int) v);
    }
    else if (v.isInt64())
    {
        out << juce::String ((juce::int64) v);
    }
    else if (v.isDouble())
    {
        auto d = (double) v;
        out << (std::isfinite (d) ? formatJsonDouble (d) : juce::String ("null"));
    }
    else if (auto* array = v.getArray())
    {
        writeContainer (out, '[', ']', *array, array->size(), indent, oneLine,
                        [&] (const juce::Array<juce::var>& items, int i)
                        { write (out, items.getReference (i), indent + indentSize, oneLine); });
    }
    else if (auto* object = v.getDynamicObject())
    {
        auto& props = object->getProperties();
        writeContainer (out, '{', '}', props, props.size(), indent, oneLine,
                        [&] (const juce::NamedValueSet& items, int i)
                        {
                            writeString (out, items.getName (i).toString());
                            out << ": ";
                            write (out, items.getValueAt (i), indent + indentSize, oneLine);
                        });
    }
    else
    {
        // void, undefined, methods, binary data and foreign objects have no JSON form
        out << "null";
    }
}

// Deeper than any file or payload of ours; juce::var trees are copied and freed recursively.
constexpr int maxNestingDepth = 512;

bool isDigitChar (char c) noexcept { return c >= '0' && c <= '9'; }

// The value a number's text stands for when it lies beyond a double: the rough decimal exponent of its
// first significant digit says whether it over- or underflows.
double outOfRangeValue (const char* text, size_t length)
{
    // "1e400" gives 1 + 400 > 0, so infinity; "0.001e-400" gives -2 - 400, so zero. A leading
    // minus carries over to either result.
    const auto* p = text;
    const auto* const end = text + length;
    const bool negative = (p < end && *p == '-');
    if (negative)
        ++p;

    juce::int64 integerDigits = 0, leadingFractionZeros = 0, exponent = 0;
    bool significant = false;

    // Zeros before the first other digit do not count: "0.5" has no integer digits here, "100" has
    // three.
    for (; p < end && isDigitChar (*p); ++p)
        if (*p != '0' || integerDigits > 0)
            ++integerDigits;

    significant = integerDigits > 0;

    if (p < end && *p == '.')
        for (++p; p < end && isDigitChar (*p); ++p)
        {
            if (! significant && *p == '0')
                ++leadingFractionZeros;
            else
                significant = true;
        }

    // "123" gives 3 and "0.001" gives -2.
    const auto magnitude = integerDigits > 0 ? integerDigits : -leadingFractionZeros;

    if (p < end && (*p == 'e' || *p == 'E'))
    {
        ++p;
        const bool minus = (p < end && *p == '-');
        if (p < end && (*p == '-' || *p == '+'))
            ++p;

        // The cap at 2^40 keeps a very long exponent from overflowing the 64-bit sum, and is still
        // far beyond any double.
        for (; p < end && isDigitChar (*p); ++p)
            exponent = std::min<juce::int64> (exponent * 10 + (*p - '0'), (juce::int64) 1 << 40);

        if (minus)
            exponent = -exponent;
    }

    // A rough exponent is enough: a double's range ends near 10^308 and 10^-324, so a value
    // outside it is never close to the zero compared with here.
    const bool overflows = significant && magnitude + exponent > 0;
    const double value = overflows ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -value : value;
}

// Picks the narrowest type that holds the number: "2147483647" becomes an int, "2147483648" an
// int64, and "9223372036854775808", too big for int64, falls through to a double. A point or an
// exponent makes a double even of a whole number, as in "1.0".
juce::var numberFromText (const char* text, size_t length)
{
    const auto* end = text + length;

    if (std::find_if (text, end, [] (char c) { return c == '.' || c == 'e' || c == 'E'; }) == end)
    {
        juce::int64 integer = 0;

        if (std::from_chars (text, end, integer).ec == std::errc())
        {
            if (integer >= std::numeric_limits<int>::min() && integer <= std::numeric_limits<int>::max())
                return (int) integer;

            return integer;
        }
    }

    // from_chars ignores the C locale, which GTK may have switched to a decimal comma.
    double value = 0.0;
    const auto read = std::from_chars (text, end, value);

    // On this error from_chars leaves value at 0.0, so the text has to tell a huge number from a
    // tiny one.
    if (read.ec == std::errc::result_out_of_range)
        return outOfRangeValue (text, length);

    return value;
}

juce::String textOf (const char* text, size_t length)
{
    // A "\u0000" ends the text, as a juce::String must; an escaped lone surrogate is not UTF-8.
    length = (size_t) (std::find (text, text + length, '\0') - text);

    if (length == 0)
        return {};

    if (isValidUtf8 (text, length))
        return juce::String (juce::CharPointer_UTF8 (text), juce::CharPointer_UTF8 (text + length));

    return textFromBytes (text, length, BadUtf8::replace).value_or (juce::String());
}

/** Builds the var from RapidJSON's events; the parser itself keeps no tree and no recursion. */
struct VarBuilder : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, VarBuilder>
{
    struct Open
    {
        juce::var container;
        // Set by Key and used by the next add; stays unset for an array.
        juce::Identifier key;
    };

    // Containers not yet closed, the innermost last; when it is empty, the next finished value is
    // the root.
    std::vector<Open> open;
    juce::var root;
    // Set before a handler returns false, since RapidJSON then reports only that parsing was
    // terminated.
    juce::String refusal;

    // Puts a finished value where it belongs. With a repeated key the later value wins:
    // {"a":1,"a":2} keeps 2.
    bool add (juce::var value)
    {
        if (open.empty())
        {
            root = std::move (value);
            return true;
        }

        auto& top = open.back();

        if (auto* object = top.container.getDynamicObject())
            object->setProperty (top.key, std::move (value));
        else
            top.container.append (std::move (value));

        return true;
    }

    bool startContainer (juce::var container)
    {
        // Checked before the push, so 512 open containers are accepted and the 513th is refused.
        if ((int) open.size() >= maxNestingDepth)
        {
            refusal = "JSON nested too deeply";
            return false;
        }

        open.push_back ({ std::move (container), {} });
        return true;
    }

    bool endContainer()
    {
        // Moved out and popped before add runs, so that add finds the parent on top, or an empty
        // stack for the root.
        auto finished = std::move (open.back().container);
        open.pop_back();
        return add (std::move (finished));
    }

    bool Null() { return add ({}); }
    bool Bool (bool b) { return add (b); }
    // kParseNumbersAsStringsFlag makes the reader send each number here as text, in place of its
    // typed number events.
    bool RawNumber (const char* text, rapidjson::SizeType length, bool) { return add (numberFromText (text, length)); }
    bool String (const char* text, rapidjson::SizeType length, bool) { return add (textOf (text, length)); }
    // The var holds a reference to the new object, so a refusal for depth also frees it.
    bool StartObject() { return startContainer (new juce::DynamicObject()); }
    bool EndObject (rapidjson::SizeType) { return endContainer(); }
    bool StartArray() { return startContainer (juce::Array<juce::var>()); }
    bool EndArray (rapidjson::SizeType) { return endContainer(); }

    bool Key (const char* text, rapidjson::SizeType length, bool)
    {
        const auto key = textOf (text, length);

        if (key.isEmpty())
        {
            refusal = "Invalid property name";
            return false;
        }

        open.back().key = juce::Identifier (key);
        return true;
    }
};
} // namespace

juce::String formatJsonDouble (double value)
{
    if (! std::isfinite (value))
        return "null";

    // to_chars/from_chars ignore the C locale, which GTK may have switched to a decimal comma
    char buffer[64];
    std::string text;

    // 17 digits identify any double, so the last try reads back exactly. 0.1 passes at 15 digits;
    // 0.1 + 0.2 shortens to "0.3" at 15 and 16, and needs "0.30000000000000004".
    for (int digits = 15; digits <= 17; ++digits)
    {
        auto written = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::general, digits);
        text.assign (buffer, written.ptr);

        double readBack = 0.0;
        auto read = std::from_chars (text.data(), text.data() + text.size(), readBack);

        if (read.ec == std::errc() && readBack == value)
            break;
    }

    // "3" becomes "3.0", as numberFromText would otherwise read it back as an int; "1e+20" already
    // has its exponent and stays.
    if (text.find_first_of (".eEn") == std::string::npos)
        text += ".0";

    return juce::String (text);
}

juce::String toJson (const juce::var& value, bool allOnOneLine)
{
    juce::MemoryOutputStream out (256);
    write (out, value, 0, allOnOneLine);
    return out.toUTF8();
}

juce::var parseJson (const juce::String& text, juce::String* error)
{
    // A String built from unchecked bytes would let a character pointer run past its end.
    if (! isValidUtf8 (text))
    {
        if (error != nullptr)
            *error = "Not valid UTF-8 text";

        return {};
    }

    // Iterative, so nesting costs heap rather than stack; numbers come as text and are converted here.
    constexpr unsigned flags = rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag
                               | rapidjson::kParseValidateEncodingFlag;
    rapidjson::Reader reader;
    // Reads the bytes of text in place up to the terminating null, so text must stay unchanged
    // during the parse.
    rapidjson::StringStream stream (text.toRawUTF8());
    VarBuilder builder;
    // No flag lets the reader stop after the first value, so "1 2" is an error, as is blank text.
    const auto result = reader.Parse<flags> (stream, builder);

    if (result.IsError())
    {
        if (error != nullptr)
            *error = builder.refusal.isNotEmpty() ? builder.refusal
                                                  : juce::String (rapidjson::GetParseError_En (result.Code()));

        return {};
    }

    // The text "null" also returns void, so only an empty error tells it from a failure.
    if (error != nullptr)
        error->clear();

    return builder.root;
}

juce::var parseJsonFile (const juce::File& file, juce::String* error)
{
    juce::String readError;
    // Replacing bad bytes here lets a file with damaged text get past the UTF-8 check in
    // parseJson.
    const auto text = readTextFile (file, BadUtf8::replace, &readError, largestTextFile);

    if (! text.has_value())
    {
        if (error != nullptr)
            *error = readError;

        return {};
    }

    return parseJson (*text, error);
}
} // namespace util
