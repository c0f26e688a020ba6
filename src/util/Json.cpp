#include "util/Json.h"

#include "util/Utf8Text.h"

#include <charconv>
#include <cmath>
#include <string>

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

template <typename Items, typename WriteItem>
void writeContainer (juce::MemoryOutputStream& out, char open, char close, const Items& items, int count,
                     int indent, bool oneLine, WriteItem&& writeItem)
{
    out << open;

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

bool isHighSurrogate (juce::juce_wchar c) { return c >= 0xd800 && c <= 0xdbff; }
bool isLowSurrogate (juce::juce_wchar c)  { return c >= 0xdc00 && c <= 0xdfff; }

// Reads "\uXXXX" at p (p points at the backslash); returns -1 when it is not one.
int readUnicodeEscape (juce::String::CharPointerType p)
{
    if (*p != '\\' || *(p + 1) != 'u')
        return -1;

    int value = 0;

    for (int i = 2; i < 6; ++i)
    {
        auto digit = juce::CharacterFunctions::getHexDigitValue (*(p + i));

        if (digit < 0)
            return -1;

        value = value * 16 + digit;
    }

    return value;
}

// JUCE's parser turns each \uXXXX of a surrogate pair into its own (invalid) character,
// so pairs inside strings are joined into the raw character before parsing.
juce::String joinSurrogatePairs (const juce::String& text)
{
    if (! text.contains ("\\u"))
        return text;

    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8());
    bool inString = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        auto c = *p;

        if (! inString)
        {
            inString = (c == '"');
            result += c;
            ++p;
            continue;
        }

        if (c == '"')
        {
            inString = false;
            result += c;
            ++p;
            continue;
        }

        if (c != '\\')
        {
            result += c;
            ++p;
            continue;
        }

        auto high = readUnicodeEscape (p);

        if (high >= 0 && isHighSurrogate ((juce::juce_wchar) high))
        {
            auto low = readUnicodeEscape (p + 6);

            if (low >= 0 && isLowSurrogate ((juce::juce_wchar) low))
            {
                result += (juce::juce_wchar) (0x10000 + ((high - 0xd800) << 10) + (low - 0xdc00));
                p += 12;
                continue;
            }
        }

        // any other escape is copied whole, so an escaped quote or backslash stays escaped
        result += c;
        ++p;

        if (! p.isEmpty())
        {
            result += *p;
            ++p;
        }
    }

    return result;
}
// JUCE's parser recurses once per level, so a hostile text of deeply nested brackets would
// overflow the stack; anything nested deeper than any payload of ours is refused up front.
constexpr int maxNestingDepth = 512;

bool isNestedTooDeeply (const juce::String& text)
{
    int depth = 0;
    bool inString = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        auto c = *p;

        if (inString)
        {
            if (c == '\\')
            {
                if ((p + 1).isEmpty())
                    break;

                ++p;
            }
            else if (c == '"')
            {
                inString = false;
            }
        }
        else if (c == '"')
        {
            inString = true;
        }
        else if (c == '[' || c == '{')
        {
            if (++depth > maxNestingDepth)
                return true;
        }
        else if (c == ']' || c == '}')
        {
            --depth;
        }
    }

    return false;
}
// JUCE's parser gathers the integer digits of a number in an int64, and its double reader gathers
// exponent digits in an int, both without an overflow check. A number with more integer digits or
// exponent digits than those can hold is rewritten, before JUCE sees it, as the shortest text of
// the double it stands for.
constexpr int maxSafeIntegerDigits = 18;
constexpr int maxSafeExponentDigits = 4; // beyond 9999 every finite mantissa over- or underflows

bool isDigitChar (juce::juce_wchar c) noexcept { return c >= '0' && c <= '9'; }

struct NumberToken
{
    explicit NumberToken (juce::String::CharPointerType start) : end (start) {}

    juce::String::CharPointerType end;
    int integerDigits = 0, leadingIntegerZeros = 0, leadingFractionZeros = 0, exponentDigits = 0;
    bool negativeExponent = false;
    juce::int64 exponentValue = 0;
};

NumberToken scanNumber (juce::String::CharPointerType p)
{
    NumberToken token (p);
    bool significantSeen = false;

    for (; isDigitChar (*p); ++p)
    {
        ++token.integerDigits;

        if (*p == '0' && ! significantSeen)
            ++token.leadingIntegerZeros;
        else
            significantSeen = true;
    }

    if (*p == '.')
    {
        for (++p; isDigitChar (*p); ++p)
        {
            if (*p == '0' && ! significantSeen)
                ++token.leadingFractionZeros;
            else
                significantSeen = true;
        }
    }

    if (*p == 'e' || *p == 'E')
    {
        auto afterE = p + 1;

        if (*afterE == '+' || *afterE == '-')
        {
            token.negativeExponent = (*afterE == '-');
            ++afterE;
        }

        if (isDigitChar (*afterE))
        {
            for (p = afterE; isDigitChar (*p); ++p)
            {
                if (token.exponentDigits > 0 || *p != '0')
                {
                    ++token.exponentDigits;

                    if (token.exponentDigits <= maxSafeExponentDigits + 1)
                        token.exponentValue = token.exponentValue * 10 + (*p - '0');
                }
            }
        }
    }

    token.end = p;
    return token;
}

juce::String safeNumberText (juce::String::CharPointerType start, const NumberToken& token)
{
    const auto text = juce::String (start, token.end).toStdString();
    double value = 0.0;
    const auto read = std::from_chars (text.data(), text.data() + text.size(), value);

    if (read.ec == std::errc())
        return formatJsonDouble (value);

    // Out of range: the rough decimal exponent of the first significant digit tells which way.
    const auto exponent = (token.negativeExponent ? -token.exponentValue : token.exponentValue)
                          + (token.integerDigits > token.leadingIntegerZeros
                                 ? (juce::int64) (token.integerDigits - token.leadingIntegerZeros)
                                 : -(juce::int64) token.leadingFractionZeros);
    return exponent > 0 ? juce::String ("1e999") : juce::String ("0.0"); // JUCE reads 1e999 as infinity
}

/** A plain integer that JUCE reads into an int64 without overflow (a nanosecond time has 19 digits). */
bool isWholeInt64 (juce::String::CharPointerType start, const NumberToken& token)
{
    const auto digits = juce::String (start, token.end);

    if (digits.length() != token.integerDigits)
        return false; // a fraction or an exponent

    const auto significant = digits.substring (token.leadingIntegerZeros);
    return significant.length() < 19 || (significant.length() == 19 && significant.compare ("9223372036854775807") <= 0);
}

juce::String normaliseLongNumbers (const juce::String& text)
{
    juce::String result;
    bool changed = false;
    bool inString = false;
    juce::juce_wchar previous = 0;
    auto runStart = text.getCharPointer();
    auto p = text.getCharPointer();

    while (! p.isEmpty())
    {
        auto c = *p;

        if (inString || c == '"' || ! isDigitChar (c) || isDigitChar (previous) || previous == '.')
        {
            if (inString && c == '\\' && ! (p + 1).isEmpty())
                ++p;
            else if (c == '"')
                inString = ! inString;

            previous = *p;
            ++p;
            continue;
        }

        const auto token = scanNumber (p);

        if ((token.integerDigits > maxSafeIntegerDigits && ! isWholeInt64 (p, token))
            || token.exponentDigits > maxSafeExponentDigits)
        {
            result += juce::String (runStart, p) + safeNumberText (p, token);
            runStart = token.end;
            changed = true;
        }

        p = token.end;
        previous = '0';
    }

    if (! changed)
        return text;

    result += juce::String (runStart, p);
    return result;
}
} // namespace

juce::String formatJsonDouble (double value)
{
    if (! std::isfinite (value))
        return "null";

    // to_chars/from_chars ignore the C locale, which GTK may have switched to a decimal comma
    char buffer[64];
    std::string text;

    for (int digits = 15; digits <= 17; ++digits)
    {
        auto written = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::general, digits);
        text.assign (buffer, written.ptr);

        double readBack = 0.0;
        auto read = std::from_chars (text.data(), text.data() + text.size(), readBack);

        if (read.ec == std::errc() && readBack == value)
            break;
    }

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
    // A String built from unchecked bytes would let JUCE's character pointer run past its end.
    if (! isValidUtf8 (text))
    {
        if (error != nullptr)
            *error = "Not valid UTF-8 text";

        return {};
    }

    if (isNestedTooDeeply (text))
    {
        if (error != nullptr)
            *error = "JSON nested too deeply";

        return {};
    }

    auto source = normaliseLongNumbers (joinSurrogatePairs (text));
    auto trimmed = source.trimStart();
    juce::var result;

    if (trimmed.startsWithChar ('{') || trimmed.startsWithChar ('['))
    {
        auto parsed = juce::JSON::parse (source, result);

        if (error != nullptr)
            *error = parsed.wasOk() ? juce::String() : parsed.getErrorMessage();

        return parsed.wasOk() ? result : juce::var();
    }

    result = juce::JSON::fromString (source);

    if (error != nullptr)
        *error = (result.isVoid() && trimmed.trimEnd() != "null") ? juce::String ("Not valid JSON")
                                                                  : juce::String();

    return result;
}
} // namespace util
