#include "ui/browser/BrowserAddress.h"

namespace
{
constexpr const char* videoDomain = "youtube.com";
constexpr const char* videoMobileDomain = "m.youtube.com";
constexpr const char* videoShortDomain = "youtu.be";
constexpr const char* spliceDomain = "splice.com";
constexpr const char* freesoundDomain = "freesound.org";

bool hasBlank (const juce::String& s) { return s.containsChar (' ') || s.containsChar ('\t'); }

bool isAsciiLetterOrDigit (juce::juce_wchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

int firstOfAny (const juce::String& s, const char* characters, int from = 0)
{
    for (int i = from; i < s.length(); ++i)
        if (juce::CharPointer_ASCII (characters).indexOf (s[i]) >= 0)
            return i;

    return -1;
}

// Host part after "://" up to the first "/", "?" or "#".
juce::String hostAfterScheme (const juce::String& address, int schemeEnd)
{
    const auto start = schemeEnd + 3;
    const auto end = firstOfAny (address, "/?#", start);
    return address.substring (start, end < 0 ? address.length() : end);
}
} // namespace

bool isLocalBrowserHost (const juce::String& host)
{
    if (host.equalsIgnoreCase ("localhost") || host == "127.0.0.1")
        return true;

    juce::StringArray parts;
    parts.addTokens (host, ".", {});

    if (parts.size() != 4)
        return false;

    for (const auto& part : parts)
        if (part.isEmpty() || part.length() > 3 || !part.containsOnly ("0123456789") || part.getIntValue() > 255)
            return false;

    return true;
}

juce::String normaliseBrowserAddress (const juce::String& text, bool& accepted)
{
    accepted = false;
    const auto s = text.trim();

    if (s.isEmpty())
        return {};

    for (auto p = s.getCharPointer(); !p.isEmpty(); ++p)
        if (*p < 32 || *p == 127)
            return {};

    const auto lower = s.toLowerCase();

    if (lower.startsWith ("http://") || lower.startsWith ("https://"))
    {
        const auto i = s.indexOf ("://");
        const auto rest = s.substring (i + 3);

        if (rest.isEmpty() || rest.startsWithChar ('/') || hasBlank (rest))
            return {};

        accepted = true;
        return s.substring (0, i).toLowerCase() + "://" + rest;
    }

    const auto hostEnd = firstOfAny (s, "/?#");
    const auto hostPart = hostEnd < 0 ? s : s.substring (0, hostEnd);

    if (!hostPart.containsChar (':'))
    {
        if (hasBlank (s) || hostPart.isEmpty() || !isAsciiLetterOrDigit (hostPart[0]))
            return {};

        if (isLocalBrowserHost (hostPart))
        {
            accepted = true;
            return "http://" + s;
        }

        if (!hostPart.containsChar ('.'))
            return {};

        accepted = true;
        return "https://" + s;
    }

    // A name and a port; every other scheme ("javascript:", "file:", "mailto:") ends here.
    const auto name = hostPart.upToFirstOccurrenceOf (":", false, false);
    const auto port = hostPart.fromFirstOccurrenceOf (":", false, false);

    if (port.isEmpty() || !port.containsOnly ("0123456789") || !isLocalBrowserHost (name) || hasBlank (s))
        return {};

    accepted = true;
    return "http://" + s;
}

juce::String normaliseBrowserAddress (const juce::String& text)
{
    bool accepted = false;
    return normaliseBrowserAddress (text, accepted);
}

juce::String originOfBrowserAddress (const juce::String& text)
{
    bool accepted = false;
    const auto address = normaliseBrowserAddress (text, accepted);

    if (!accepted)
        return {};

    const auto schemeEnd = address.indexOf ("://");
    const auto host = hostAfterScheme (address, schemeEnd);

    if (host.isEmpty())
        return {};

    return address.substring (0, schemeEnd + 3 + host.length()).toLowerCase();
}

juce::String hostOfBrowserAddress (const juce::String& address)
{
    const auto schemeEnd = address.indexOf ("://");

    if (schemeEnd < 0)
        return {};

    return hostAfterScheme (address, schemeEnd).toLowerCase();
}

juce::String browserTabTitle (const juce::String& address, const juce::String& title)
{
    const auto trimmedTitle = title.trim();

    if (trimmedTitle.isNotEmpty())
        return trimmedTitle.substring (0, 48);

    auto host = hostOfBrowserAddress (address);

    if (host.startsWith ("www."))
        host = host.substring (4);

    if (host == videoDomain || host == videoMobileDomain || host == videoShortDomain)
        return "YouTube";

    if (host == spliceDomain)
        return "Splice";

    if (host == freesoundDomain)
        return "Freesound";

    if (host.startsWith ("127.0.0.1:") || host.startsWith ("localhost:"))
        return "Orvane Local";

    if (host.isNotEmpty())
        return host.substring (0, 48);

    return "Tab";
}

juce::String queryParameterValue (const juce::String& query, const juce::String& name)
{
    juce::StringArray parts;
    parts.addTokens (query, "&", {});

    for (const auto& part : parts)
    {
        const auto equals = part.indexOfChar ('=');

        if (equals >= 1 && part.substring (0, equals).equalsIgnoreCase (name))
            return part.substring (equals + 1).trim();
    }

    return {};
}

juce::String mediaKeyForAddress (const juce::String& address)
{
    auto s = address.trim();

    if (s.isEmpty())
        return {};

    s = s.upToFirstOccurrenceOf ("#", false, false);
    const auto base = s.upToFirstOccurrenceOf ("?", false, false);
    const auto query = s.fromFirstOccurrenceOf ("?", false, false);
    const auto schemeEnd = base.indexOf ("://");

    if (schemeEnd < 0)
        return base.toLowerCase();

    const auto afterScheme = base.substring (schemeEnd + 3);
    const auto slash = afterScheme.indexOfChar ('/');
    const auto host = (slash < 0 ? afterScheme : afterScheme.substring (0, slash)).toLowerCase();
    const auto path = slash < 0 ? juce::String ("/") : afterScheme.substring (slash);

    if (host.contains (videoDomain))
    {
        if (path.equalsIgnoreCase ("/watch"))
        {
            const auto v = queryParameterValue (query, "v");

            if (v.isNotEmpty())
                return "youtube:watch:" + v;
        }

        if (path.startsWithIgnoreCase ("/shorts/"))
        {
            const auto id = path.substring (8).upToFirstOccurrenceOf ("/", false, false);

            if (id.isNotEmpty())
                return "youtube:shorts:" + id;
        }
    }

    if (host == videoShortDomain || host == juce::String ("www.") + videoShortDomain)
    {
        auto id = path;

        while (id.startsWithChar ('/'))
            id = id.substring (1);

        id = id.upToFirstOccurrenceOf ("/", false, false);

        if (id.isNotEmpty())
            return "youtube:watch:" + id;
    }

    return host + path;
}
