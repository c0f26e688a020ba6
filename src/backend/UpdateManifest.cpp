/*
 * Decides what counts as a usable release: it parses the manifest, its version and its size, and
 * holds the rules for addresses, checksums and file names. parseUpdateManifest gathers the fields
 * through the small readers and marks the result valid on version and address alone. Checksum and
 * size are left for the caller to judge. Bad input yields empty, zero or invalid values, not
 * exceptions of its own.
 */
#include "backend/UpdateManifest.h"

#include "util/Json.h"

#include <juce_cryptography/juce_cryptography.h>

namespace
{
// Plain ASCII ranges, so digits and letters of other scripts are refused.
bool isAsciiDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }
bool isHexDigit (juce::juce_wchar c) { return isAsciiDigit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isAsciiLetter (juce::juce_wchar c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

juce::String dropLeadingV (const juce::String& text)
{
    // Drops one letter only: "v1.2.3" becomes "1.2.3", but "vv1.2.3" keeps a "v" and fails to
    // parse.
    return text.startsWithChar ('v') || text.startsWithChar ('V') ? text.substring (1) : text;
}

bool isAcceptedHttpsHost (const juce::String& host)
{
    if (host.length() < 3 || host.startsWithChar ('.') || host.endsWithChar ('.') || host.contains (".."))
        return false;

    for (auto c : host)
        if (! (isAsciiLetter (c) || isAsciiDigit (c) || c == '-' || c == '.'))
            return false;

    // Requiring a dot refuses single-label names such as "localhost".
    return host.containsChar ('.');
}

juce::var readKey (const juce::var& object, const juce::Identifier& key)
{
    // A value that is not an object reads like a missing key, so callers can pass an absent "core"
    // without testing it.
    if (auto* o = object.getDynamicObject(); o != nullptr && o->hasProperty (key))
        return o->getProperty (key);

    return {};
}

// A text from the top level, else from the nested "core" object.
juce::String topThenCore (const juce::var& root, const juce::var& core, const char* key)
{
    const auto top = getObjectStringProperty (root, key);
    return top.isNotEmpty() ? top : getObjectStringProperty (core, key);
}
} // namespace

bool UpdateVersion::isNewerThan (const UpdateVersion& other) const noexcept
{
    // Numbers are compared, not text, so 1.10.0 is newer than 1.9.9. Equal versions are not newer.
    if (major != other.major)
        return major > other.major;
    if (minor != other.minor)
        return minor > other.minor;
    return patch > other.patch;
}

bool isAcceptedUpdateUrl (const juce::String& url)
{
    if (url.isEmpty())
        return false;

    // Only visible ASCII passes, which keeps spaces and line breaks out of the request.
    for (auto c : url)
        if (c < 33 || c > 126)
            return false;

    const bool https = url.startsWithIgnoreCase ("https://");

    if (! https && ! url.startsWithIgnoreCase ("http://"))
        return false;

    const auto rest = url.substring (https ? 8 : 7);
    auto end = rest.length();

    // The authority ends at the nearest mark, so a ':' or '@' in the path or query does not affect
    // the tests below.
    for (auto stop : { '/', '?', '#' })
        if (const int i = rest.indexOfChar (stop); i >= 0)
            end = juce::jmin (end, i);

    const auto authority = rest.substring (0, end);

    // A user name before the host is refused because it makes the real host easy to misread.
    if (authority.isEmpty() || authority.containsChar ('@') || authority.containsChar ('\\'))
        return false;

    auto host = authority;

    if (const int colon = authority.indexOfChar (':'); colon >= 0)
    {
        host = authority.substring (0, colon);
        const auto port = authority.substring (colon + 1);

        if (port.isEmpty() || port.length() > 5)
            return false;

        for (auto c : port)
            if (! isAsciiDigit (c))
                return false;

        if (const int value = port.getIntValue(); value < 1 || value > 65535)
            return false;
    }

    // Plain http is for the loopback address only, matched exactly.
    return https ? isAcceptedHttpsHost (host) : host == "127.0.0.1";
}

bool parseVersionNumber (const juce::String& text, int& value)
{
    // Nine digits reach at most 999999999, which fits an int without overflow.
    if (text.isEmpty() || text.length() > 9)
        return false;

    for (auto c : text)
        if (! isAsciiDigit (c))
            return false;

    value = text.getIntValue();
    return true;
}

UpdateVersion parseUpdateVersion (const juce::String& text)
{
    auto core = dropLeadingV (text.trim());

    // Suffixes are dropped, so "1.2.0-beta" and "1.2.0" compare as equal.
    for (auto stop : { '-', '+' })
        if (const int i = core.indexOfChar (stop); i >= 0)
            core = core.substring (0, i);

    const int firstDot = core.indexOfChar ('.');
    const int secondDot = firstDot >= 0 ? core.indexOfChar (firstDot + 1, '.') : -1;

    if (firstDot <= 0 || secondDot < firstDot + 2 || core.indexOfChar (secondDot + 1, '.') >= 0)
        return {};

    UpdateVersion v;

    if (! parseVersionNumber (core.substring (0, firstDot), v.major)
        || ! parseVersionNumber (core.substring (firstDot + 1, secondDot), v.minor)
        || ! parseVersionNumber (core.substring (secondDot + 1), v.patch))
        return {};

    v.valid = true;
    return v;
}

juce::String getObjectStringProperty (const juce::var& object, const juce::Identifier& key)
{
    const auto value = readKey (object, key);
    return value.isVoid() ? juce::String() : value.toString().trim();
}

juce::int64 readManifestSizeBytes (const juce::var& object)
{
    const auto value = readKey (object, "size_bytes");
    juce::int64 size = 0;

    if (value.isInt() || value.isInt64() || value.isBool())
        size = (juce::int64) value;
    else if (value.isDouble())
    {
        const double d = value;
        // The bound lies below the largest int64, so the cast cannot overflow; a fraction is cut
        // off.
        size = std::isfinite (d) && std::abs (d) < 9.0e18 ? (juce::int64) d : 0;
    }
    else if (value.isString())
    {
        auto text = value.toString().trimStart();
        bool negative = false;

        if (text.startsWithChar ('+') || text.startsWithChar ('-'))
        {
            negative = text.startsWithChar ('-');
            text = text.substring (1);
        }

        for (auto c : text)
        {
            if (! isAsciiDigit (c))
                break;
            // Tested before multiplying, so that the product plus a digit of up to 9 still fits.
            if (size > (std::numeric_limits<juce::int64>::max() - 9) / 10)
                return 0;
            size = size * 10 + (c - '0');
        }

        if (negative)
            size = -size;
    }

    // Zero means no usable size, whether it was missing, negative, unreadable or too large. Text
    // counts up to its first non-digit, so "12 MB" gives 12.
    return size >= 1 ? size : 0;
}

UpdateManifest parseUpdateManifest (const juce::String& json)
{
    const auto text = json.trim();

    if (text.isEmpty())
        return {};

    const auto root = util::parseJson (text);

    if (root.getDynamicObject() == nullptr)
        return {};

    const auto core = readKey (root, "core");
    UpdateManifest m;

    m.version = getObjectStringProperty (root, "latest_version");
    if (m.version.isEmpty())
        m.version = getObjectStringProperty (core, "version");
    if (m.version.isEmpty())
        m.version = getObjectStringProperty (root, "version");

    m.downloadUrl = topThenCore (root, core, "download_url");

    const auto topSha = getObjectStringProperty (root, "sha256");
    const auto coreSha = getObjectStringProperty (core, "sha256");
    // A well-formed checksum wins from either place. Failing that, the malformed text is kept, and
    // later checks refuse it.
    m.sha256 = isSha256Hex (topSha)    ? topSha
               : isSha256Hex (coreSha) ? coreSha
               : topSha.isNotEmpty()   ? topSha
                                       : coreSha;

    m.sizeBytes = readManifestSizeBytes (root);
    // The nested size is consulted only when the top level gives no positive one.
    if (m.sizeBytes < 1)
        m.sizeBytes = readManifestSizeBytes (core);

    m.releaseNotes = topThenCore (root, core, "release_notes");
    m.releasedAt = topThenCore (root, core, "released_at");
    m.minOs = topThenCore (root, core, "min_os");
    m.valid = parseUpdateVersion (m.version).valid && isAcceptedUpdateUrl (m.downloadUrl);
    return m;
}

bool isSha256Hex (const juce::String& text)
{
    if (text.length() != 64)
        return false;

    for (auto c : text)
        if (! isHexDigit (c))
            return false;

    return true;
}

juce::String hashFileSha256Hex (const juce::File& file)
{
    if (file == juce::File() || ! file.existsAsFile())
        return {};

    juce::FileInputStream raw (file);

    if (! raw.openedOk())
        return {};

    juce::BufferedInputStream in (raw, 65536);
    // Read through a 64 KB buffer, so a large installer is not loaded whole.
    return juce::SHA256 (in).toHexString().toLowerCase();
}

juce::String sanitiseVersionForFileName (const juce::String& version)
{
    const auto source = dropLeadingV (version.trim());
    juce::String kept;

    for (auto c : source)
        if (isAsciiLetter (c) || isAsciiDigit (c) || c == '.' || c == '_' || c == '-')
            kept += juce::String::charToString (c);

    // Repeated because one pass can leave a pair behind: "1...2" becomes "1..2", then "1.2".
    while (kept.contains (".."))
        kept = kept.replace ("..", ".");

    kept = kept.trimCharactersAtStart ("._-").trimCharactersAtEnd ("._-");
    // A version with no usable characters still gives a file name.
    return kept.isEmpty() ? juce::String ("latest") : kept;
}
