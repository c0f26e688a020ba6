#include "util/XmlText.h"

#include <cstring>

namespace util
{
namespace
{
bool startsWith (const char* p, const char* end, const char* token) noexcept
{
    const auto length = std::strlen (token);
    return (size_t) (end - p) >= length && std::memcmp (p, token, length) == 0;
}

const char* find (const char* p, const char* end, const char* token) noexcept
{
    for (; p < end; ++p)
        if (startsWith (p, end, token))
            return p;

    return nullptr;
}

// The first '>' of a start tag outside quoted attribute values; null when a '<' comes first or none follows.
const char* endOfStartTag (const char* p, const char* end, bool& strayOpen) noexcept
{
    char quote = 0;

    for (++p; p < end; ++p)
    {
        if (quote != 0)
        {
            if (*p == quote)
                quote = 0;
        }
        else if (*p == '"' || *p == '\'')
        {
            quote = *p;
        }
        else if (*p == '>')
        {
            return p;
        }
        else if (*p == '<')
        {
            strayOpen = true;
            return nullptr;
        }
    }

    return nullptr;
}
} // namespace

juce::String findXmlHazard (const juce::String& text)
{
    // Walks the markup as JUCE's reader will: the prolog, then elements by depth until the root closes.
    const char* p = text.toRawUTF8();
    const char* const end = p + text.getNumBytesAsUTF8();
    int depth = 0;

    while (p < end)
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }

        const bool comment = startsWith (p, end, "<!--");

        if (comment || (depth > 0 && startsWith (p, end, "<![CDATA[")))
        {
            const auto* close = comment ? find (p + 4, end, "-->") : find (p + 9, end, "]]>");

            if (close == nullptr)
                return {}; // unterminated: the reader reports it

            p = close + 3;
            continue;
        }

        if (startsWith (p, end, "<?"))
        {
            if (depth > 0)
                return "a processing instruction inside an element";

            const auto* close = find (p + 2, end, "?>");

            if (close == nullptr)
                return {};

            p = close + 2;
            continue;
        }

        if (startsWith (p, end, "<!"))
        {
            if (depth == 0 && startsWith (p, end, "<!DOCTYPE"))
                return "a document type declaration";

            ++p; // any other declaration is an error the reader reports itself
            continue;
        }

        if (startsWith (p, end, "</"))
        {
            const auto* close = static_cast<const char*> (std::memchr (p, '>', (size_t) (end - p)));

            if (close == nullptr || --depth <= 0)
                return {}; // the reader stops at the root's end tag

            p = close + 1;
            continue;
        }

        bool strayOpen = false;
        const auto* close = endOfStartTag (p, end, strayOpen);

        if (strayOpen)
            return "a '<' inside a tag";

        // A start tag that never ends (an unclosed quote, say) is broken anyway, but the framework's
        // reader still walks on into what follows, where a processing instruction makes it loop.
        if (close == nullptr)
            return find (p + 1, end, "<?") != nullptr ? "a processing instruction inside an element"
                                                      : juce::String();

        if (close[-1] != '/')
            ++depth;
        else if (depth == 0)
            return {}; // an empty root element ends the document

        p = close + 1;
    }

    return {};
}

std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text, juce::String& error)
{
    if (! isValidUtf8 (text))
    {
        error = "not valid UTF-8 text";
        return {};
    }

    if (const auto hazard = findXmlHazard (text); hazard.isNotEmpty())
    {
        error = "unreadable XML (" + hazard + ")";
        return {};
    }

    juce::XmlDocument document (text);
    auto xml = document.getDocumentElement();

    if (xml == nullptr)
    {
        error = document.getLastParseError().isNotEmpty() ? document.getLastParseError()
                                                           : juce::String ("not an XML document");
        return {};
    }

    error.clear();
    return xml;
}

std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file, BadUtf8 policy, juce::String& error)
{
    const auto text = readTextFile (file, policy, &error);

    if (! text.has_value())
        return {};

    return parseXml (*text, error);
}
} // namespace util
