/*
 * Turns SFZ text into groups of regions. parseFile() checks and reads the file, then parseText()
 * strips comments into one flat string and walks it once with a cursor. Headers go to the
 * Tokeniser, which holds the group and region being filled; each name=value pair goes to
 * applyOpcode(), which writes to one of those two depending on the current header kind, or
 * straight to the definition for default_path and the global volume. A region reaches its group,
 * and a group the definition, when a later header closes it, so finish() has to run once the text
 * ends.
 */
#include "instruments/SfzParser.h"

#include "util/RegularFile.h"
#include "util/Utf8Text.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <string>

namespace hxv::SfzParser
{
namespace
{
using Text = std::u32string;
constexpr auto npos = Text::npos;

// Copies start up to but not including end. The caller keeps start <= end, as the unsigned
// difference below would wrap otherwise.
juce::String toString (const Text& text, size_t start, size_t end)
{
    juce::String out;
    out.preallocateBytes ((end - start) * 2);
    for (auto i = start; i < end && i < text.size(); ++i)
        out += (juce::juce_wchar) text[i];
    return out;
}

bool isBlank (char32_t c) { return juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) c); }

// Optional sign and digits from the start, stopping at the first other character; 0 without digits.
int cInteger (const juce::String& value)
{
    auto p = value.getCharPointer();
    bool negative = false;

    // Either sign is consumed, but only '-' sets the flag.
    if (*p == '-' || *p == '+')
        negative = p.getAndAdvance() == '-';

    long long result = 0;

    while (*p >= '0' && *p <= '9')
    {
        result = result * 10 + (p.getAndAdvance() - '0');
        // Holding the value at 2^31 keeps the next multiplication far from overflow however many
        // digits follow. It is one above INT_MAX so that "-2147483648" can still come out as
        // INT_MIN; without the sign the final clamp brings it down to INT_MAX.
        if (result > (long long) INT_MAX + 1)
            result = (long long) INT_MAX + 1;
    }

    if (negative)
        result = -result;

    return (int) juce::jlimit ((long long) INT_MIN, (long long) INT_MAX, result);
}

/** The number at the start of the value, as C reads it, kept to lo..hi: a value beyond the range reads as
    the nearer end, one too small for any float as 0, one that is no number leaves the fallback. */
float decimal (const juce::String& value, float lo, float hi, float fallback)
{
    auto text = value.trimStart().toStdString();
    // std::from_chars takes a leading minus but neither a plus nor blanks, so both are skipped
    // beforehand. It also ignores the locale, so "0.5" reads the same on every system.
    const bool plus = ! text.empty() && text[0] == '+';
    const auto* first = text.data() + (plus ? 1 : 0);
    const auto* last = text.data() + text.size();
    const bool negative = first < last && *first == '-';
    double number = 0.0;
    const auto read = std::from_chars (first, last, number);

    if (read.ec == std::errc::result_out_of_range)
    {
        // from_chars leaves number untouched when out of range, so the exponent's sign tells which
        // way it went: "1e-999" becomes 0, "1e999" infinity and "-1e999" minus infinity, which the
        // clamp turns into hi and lo. Without an exponent e equals read.ptr, and the bounds test
        // keeps e[1] from being read.
        const auto* e = std::find_if (first, read.ptr, [] (char c) { return c == 'e' || c == 'E'; });
        const bool tiny = e + 1 < read.ptr && e[1] == '-';
        number = tiny ? 0.0 : (negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity());
    }
    else if (read.ec != std::errc() || std::isnan (number))
    {
        // "nan" counts as a successful read, and it would pass through jlimit unchanged because
        // each comparison with it is false, hence the separate test above.
        return fallback;
    }

    // Clamped as a double first: narrowing a value such as 1e300 to float before the clamp would
    // be undefined.
    return (float) juce::jlimit ((double) lo, (double) hi, number);
}

int integer (const juce::String& value, int lo, int hi) { return juce::jlimit (lo, hi, cInteger (value)); }

// The ranges the format gives each opcode; volume keeps the +12 dB the player has always allowed.
constexpr float minVolumeDb = -144.0f, maxVolumeDb = 12.0f;
constexpr float maxEnvelopeSeconds = 100.0f;
constexpr float maxTuneCents = 9600.0f;
constexpr int maxTranspose = 127, maxKeytrackCents = 1200;

float volumeOf (const juce::String& value) { return decimal (value, minVolumeDb, maxVolumeDb, 0.0f); }
float panOf (const juce::String& value) { return decimal (value, -100.0f, 100.0f, 0.0f); }
// applyOpcode() passes the value of a new SfzGroup as the fallback, so an unreadable time in a
// region gives the default and not what its group had set.
float secondsOf (const juce::String& value, float fallback) { return decimal (value, 0.0f, maxEnvelopeSeconds, fallback); }
int velocityOf (const juce::String& value) { return integer (value, 0, 127); }
// parseNoteNumber() returns plain numbers unclamped, so the key range is enforced here: "-1"
// becomes 0 and "200" becomes 127.
int noteOf (const juce::String& value) { return juce::jlimit (0, 127, parseNoteNumber (value)); }
int frameOf (const juce::String& value) { return integer (value, 0, std::numeric_limits<int>::max()); }

juce::String withSlashes (const juce::String& path) { return path.replaceCharacter ('\\', '/'); }

// The parse state between headers. The group and region are built here by value, so the definition
// sees neither until it is closed.
struct Tokeniser
{
    explicit Tokeniser (SfzDefinition& d) : definition (d) {}

    SfzDefinition& definition;
    HeaderKind kind = HeaderKind::none;
    // Whether a new region joins the current group. It stays true across headers such as "curve",
    // so a region after one of those still belongs to the group before it.
    bool groupOpen = false;
    bool regionPending = false;
    SfzGroup group;
    SfzRegion region;

    // Moves the pending region into its group; a second call does nothing. The path is resolved
    // with the default_path in force at this moment, so one set under a later header leaves this
    // region alone.
    void finishRegion()
    {
        if (! regionPending)
            return;

        region.resolvedPath = resolveSamplePath (region, definition.folder, definition.default_path);
        group.regions.push_back (region);
        regionPending = false;
    }

    // Groups without regions are dropped.
    void closeGroup()
    {
        if (groupOpen && ! group.regions.empty())
            definition.groups.push_back (std::move (group));

        // A moved-from group has no defined contents, so the next one must start from a fresh
        // object or it could inherit old settings.
        group = SfzGroup();
    }

    void header (const juce::String& name)
    {
        // Has to come before any branch: the region belongs to the current group, which
        // closeGroup() may move away.
        finishRegion();

        if (name == "global" || name == "control")
        {
            closeGroup();
            groupOpen = false;
            kind = name == "global" ? HeaderKind::global : HeaderKind::control;
        }
        else if (name == "group")
        {
            closeGroup();
            groupOpen = true;
            kind = HeaderKind::group;
        }
        else if (name == "region")
        {
            // A region with no group before it, at the top of the text or after "global" or
            // "control", opens a default group that the regions after it share.
            if (! groupOpen)
            {
                group = SfzGroup();
                groupOpen = true;
            }

            // The region copies the group's values as they stand at its header, and its own
            // opcodes then overwrite them. With volume=-6 in the group and volume=-3 in the
            // region, the region ends at -3, not -9, and the next region starts from -6 again.
            region = SfzRegion();
            region.lokey = group.lokey;
            region.hikey = group.hikey;
            region.lovel = group.lovel;
            region.hivel = group.hivel;
            region.pitch_keycenter = group.pitch_keycenter;
            region.volume = group.volume;
            region.pan = group.pan;
            region.ampeg_attack = group.ampeg_attack;
            region.ampeg_decay = group.ampeg_decay;
            region.ampeg_sustain = group.ampeg_sustain;
            region.ampeg_release = group.ampeg_release;
            region.group = group.group;
            region.off_by = group.off_by;
            region.trigger = group.trigger;
            regionPending = true;
            kind = HeaderKind::region;
        }
        else if (name == "curve" || name == "effect" || name == "master" || name == "midi")
        {
            kind = HeaderKind::none;
        }
    }

    void finish()
    {
        // In this order, as closeGroup() hands over the group that the last region still has to
        // join.
        finishRegion();
        closeGroup();
    }
};

// Removes "//" and "/* */" comments, trims every line and joins the lines with one blank each.
// The result grows in one buffer: appending to a String copies it each time it outgrows its size.
// "#include" and "#define" lines are left out (neither is followed, and their words would run into
// the next opcode); the first included file is given back.
Text cleanText (const juce::String& text, juce::String& firstInclude)
{
    juce::StringArray lines;
    lines.addTokens (text, "\n", {});
    bool inBlock = false;
    Text joined;
    // Enough for the whole result: each line trades its newline for a blank, and the last line may
    // add one.
    joined.reserve ((size_t) text.length() + 1);

    for (auto line : lines)
    {
        if (const auto slashes = line.indexOf ("//"); slashes >= 0)
            line = line.substring (0, slashes);

        for (;;)
        {
            if (inBlock)
            {
                const auto close = line.indexOf ("*/");
                if (close < 0)
                {
                    line.clear();
                    break;
                }
                line = line.substring (close + 2);
                inBlock = false;
            }
            else
            {
                const auto open = line.indexOf ("/*");
                if (open < 0)
                    break;
                const auto close = line.indexOf (open + 2, "*/");
                if (close >= 0)
                {
                    line = line.substring (0, open) + line.substring (close + 2);
                }
                else
                {
                    line = line.substring (0, open);
                    inBlock = true;
                    break;
                }
            }
        }

        // Also removes the carriage return that Windows line ends leave after the split at "\n".
        line = line.trim();

        if (line.isEmpty())
            continue;

        if (line.startsWith ("#include") || line.startsWith ("#define"))
        {
            if (firstInclude.isEmpty() && line.startsWith ("#include"))
                firstInclude = line.substring (8).trim();

            continue;
        }

        // Stored as 32-bit characters so that the parser can index any position directly; indexing
        // a juce::String walks it from the start.
        for (auto p = line.getCharPointer(); ! p.isEmpty();)
            joined.push_back ((char32_t) p.getAndAdvance());

        joined.push_back (U' ');
    }

    return joined;
}

/** The next position of one character at or after a cursor that only moves forward. A search runs
    again only once the cursor has passed what the last one found, so a text of many words before
    its next "=" costs one pass, not one pass per word. */
class ForwardFind
{
public:
    ForwardFind (const Text& t, char32_t c) : text (t), wanted (c), found (t.find (c)) {}

    size_t from (size_t cursor)
    {
        // A found position at or beyond the cursor is still the nearest one, and npos stays true
        // for every later cursor. With '=' found at 40, a cursor at 12 gets 40 without a search,
        // and one at 41 searches again. A cursor that moved back before the last search also
        // starts a new one.
        if (cursor < searchedFrom || (found != npos && found < cursor))
        {
            searchedFrom = cursor;
            found = text.find (wanted, cursor);
        }

        return found;
    }

private:
    const Text& text;
    const char32_t wanted;
    size_t found, searchedFrom = 0;
};

} // namespace

bool parseFile (juce::String& error, const juce::File& file, SfzDefinition& definition)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
    {
        error = "SFZ file not found: " + file.getFullPathName();
        return false;
    }

    // existsAsFile() rules out missing paths and folders, but not things such as pipes, so this
    // test comes before the file is opened.
    if (const auto reason = util::notARegularFile (file); reason.isNotEmpty())
    {
        error = "SFZ file is " + reason + ": " + file.getFullPathName();
        return false;
    }

    // Bytes that are not UTF-8 read as Latin-1, so sample names written that way still resolve.
    juce::String readError;
    const auto text = util::readTextFile (file, util::BadUtf8::readAsLatin1, &readError, largestSfzFile);

    if (! text.has_value() || text->isEmpty())
    {
        // The reason is recognised by its wording, so the text compared here must come from the
        // same tooLargeText() call that readTextFile() reports with.
        error = readError.contains (util::tooLargeText (largestSfzFile))
                    ? "SFZ file is " + util::tooLargeText (largestSfzFile) + ": " + file.getFullPathName()
                    : juce::String ("SFZ file is empty or unreadable");
        return false;
    }

    // Set only once the text is read: a failure above leaves the definition as it was. parseText()
    // does not set the file, so it has to happen here.
    definition.file = file;
    definition.folder = file.getParentDirectory();
    return parseText (error, *text, definition.folder, definition);
}

bool parseText (juce::String& error, const juce::String& source, const juce::File& folder, SfzDefinition& definition)
{
    // Clears what an earlier parse left, so a definition can be reused without collecting old
    // groups.
    definition.groups.clear();
    definition.default_path.clear();
    definition.globalVolume = 0.0f;
    definition.folder = folder;

    juce::String included;
    const auto text = cleanText (source, included);
    const auto length = text.size();
    Tokeniser state (definition);
    size_t cursor = 0;
    ForwardFind nextEquals (text, U'='), nextAngle (text, U'<'), nextClose (text, U'>');

    // With alsoAngle the scan also stops at '<', so "key=60<region>" gives the value "60" and
    // leaves the header for the next turn.
    auto nextBlankOrEnd = [&] (size_t from, bool alsoAngle)
    {
        auto i = from;
        while (i < length && ! isBlank (text[i]) && ! (alsoAngle && text[i] == U'<'))
            ++i;
        return i;
    };

    while (cursor < length)
    {
        while (cursor < length && isBlank (text[cursor]))
            ++cursor;

        if (cursor >= length)
            break;

        if (text[cursor] == U'<')
        {
            const auto close = nextClose.from (cursor);
            if (close == npos)
            {
                // The position counts characters in the cleaned text, not in the file. Returning
                // here skips finish(), so groups already closed stay in the definition and the
                // open one is lost.
                error = "Unterminated header at position " + juce::String ((juce::int64) cursor);
                return false;
            }

            state.header (toString (text, cursor + 1, close).toLowerCase().trim());
            cursor = close + 1;
            continue;
        }

        const auto equals = nextEquals.from (cursor);
        if (equals == npos)
        {
            // No "=" is left, so no opcode can follow. Stepping word by word still reaches later
            // headers, which close the pending region or report a missing ">".
            cursor = nextBlankOrEnd (cursor, false);
            continue;
        }

        // Trimming lets "key =60" name the opcode "key".
        const auto name = toString (text, cursor, equals).trim().toLowerCase();
        cursor = equals + 1;
        size_t end = length;

        if (name == "sample" || name == "default_path")
        {
            // These values may hold blanks: they run up to the next header or the word before the next "=".
            const auto lt = nextAngle.from (cursor);
            const auto eq = nextEquals.from (cursor);

            if (lt != npos && (eq == npos || lt < eq))
            {
                end = lt;
            }
            else if (eq != npos)
            {
                end = length;
                // Walks back from the next "=" to the start of the word before it. In
                // "sample=Piano C4.wav key=60" it stops at the "k" of "key", and the trim below
                // leaves "Piano C4.wav".
                for (auto k = eq - 1; k > cursor; --k)
                    if (isBlank (text[k - 1]))
                    {
                        end = k;
                        break;
                    }
            }
        }
        else
        {
            end = nextBlankOrEnd (cursor, true);
        }

        const auto value = toString (text, cursor, end).trim();
        cursor = end;
        applyOpcode (name, value, definition, state.group, state.region, state.kind);
    }

    // No header follows the last region, so it and its group are closed here.
    state.finish();

    // The regions of an included file are not read, so a file made only of includes plays nothing.
    if (definition.groups.empty() && included.isNotEmpty())
    {
        error = "The SFZ file uses #include (" + included + "), which is not followed, and has no regions of its own";
        return false;
    }

    // Text with neither regions nor an #include also gets here, so success can come with an empty
    // group list.
    return true;
}

void applyOpcode (const juce::String& name, const juce::String& value, SfzDefinition& definition, SfzGroup& group,
                  SfzRegion& region, HeaderKind kind)
{
    const bool inRegion = kind == HeaderKind::region;
    const bool inGroup = kind == HeaderKind::group;

    if (name == "default_path")
    {
        // The path ends in a slash because resolveSamplePath() simply joins it to the sample name:
        // "samples\piano" is kept as "samples/piano/".
        auto path = withSlashes (value);
        if (! path.endsWithChar ('/'))
            path << "/";
        definition.default_path = path;
        return;
    }

    if (name == "volume" && kind == HeaderKind::global)
    {
        definition.globalVolume = volumeOf (value);
        return;
    }

    // Other opcodes under "global", "control" or no header are dropped; they are not handed down
    // to the groups.
    if (! inRegion && ! inGroup)
        return;

    // Opcodes that a group hands down, and that a region may set for itself. Each value is kept to its
    // opcode's range as it is read, so nothing later meets a key of -2^31 or an endless envelope.
    auto both = [&] (auto regionField, auto groupField, auto converted)
    {
        // Just one of the two is written. A group's value reaches its regions through the copy
        // made in header().
        if (inRegion)
            region.*regionField = converted;
        else
            group.*groupField = converted;
    };

    if (name == "lokey")
        both (&SfzRegion::lokey, &SfzGroup::lokey, noteOf (value));
    else if (name == "hikey")
        both (&SfzRegion::hikey, &SfzGroup::hikey, noteOf (value));
    else if (name == "key")
    {
        // Sets three fields at once, so order matters: "key=60 pitch_keycenter=48" keeps the
        // centre at 48, while the reverse order puts it back to 60.
        const auto note = noteOf (value);
        both (&SfzRegion::lokey, &SfzGroup::lokey, note);
        both (&SfzRegion::hikey, &SfzGroup::hikey, note);
        both (&SfzRegion::pitch_keycenter, &SfzGroup::pitch_keycenter, note);
    }
    else if (name == "pitch_keycenter")
        both (&SfzRegion::pitch_keycenter, &SfzGroup::pitch_keycenter, noteOf (value));
    else if (name == "lovel")
        both (&SfzRegion::lovel, &SfzGroup::lovel, velocityOf (value));
    else if (name == "hivel")
        both (&SfzRegion::hivel, &SfzGroup::hivel, velocityOf (value));
    else if (name == "volume")
        both (&SfzRegion::volume, &SfzGroup::volume, volumeOf (value));
    else if (name == "pan")
        both (&SfzRegion::pan, &SfzGroup::pan, panOf (value));
    else if (name == "ampeg_attack")
        both (&SfzRegion::ampeg_attack, &SfzGroup::ampeg_attack, secondsOf (value, SfzGroup().ampeg_attack));
    else if (name == "ampeg_decay")
        both (&SfzRegion::ampeg_decay, &SfzGroup::ampeg_decay, secondsOf (value, SfzGroup().ampeg_decay));
    else if (name == "ampeg_sustain")
        both (&SfzRegion::ampeg_sustain, &SfzGroup::ampeg_sustain, decimal (value, 0.0f, 100.0f, SfzGroup().ampeg_sustain));
    else if (name == "ampeg_release")
        both (&SfzRegion::ampeg_release, &SfzGroup::ampeg_release, secondsOf (value, SfzGroup().ampeg_release));
    else if (name == "group")
        both (&SfzRegion::group, &SfzGroup::group, cInteger (value));
    else if (name == "off_by")
        both (&SfzRegion::off_by, &SfzGroup::off_by, cInteger (value));
    else if (name == "trigger")
        both (&SfzRegion::trigger, &SfzGroup::trigger, value.toLowerCase());
    else if (! inRegion)
        return; // the rest only applies to a region
    else if (name == "sample")
        region.sample = value;
    else if (name == "tune")
        region.tune = decimal (value, -maxTuneCents, maxTuneCents, 0.0f);
    else if (name == "transpose")
        region.transpose = integer (value, -maxTranspose, maxTranspose);
    else if (name == "pitch_keytrack")
        region.pitch_keytrack = integer (value, -maxKeytrackCents, maxKeytrackCents);
    else if (name == "loop_mode")
        region.loop_mode = value.toLowerCase();
    else if (name == "loop_start")
        region.loop_start = frameOf (value);
    else if (name == "loop_end")
        region.loop_end = frameOf (value);
    else if (name == "offset")
        region.offset = frameOf (value);
    else if (name == "end")
        region.end = frameOf (value);
}

int parseNoteNumber (const juce::String& text)
{
    const auto value = text.toLowerCase().trim();

    // Empty text passes this test too and reads as 0, so there is a first character to look at
    // below.
    if (value.containsOnly ("0123456789-"))
        return cInteger (value);

    const auto first = value[0];

    if (first >= 'a' && first <= 'g')
    {
        // Semitones above C, indexed from the letter a, because octaves start at C.
        static constexpr int bases[] = { 9, 11, 0, 2, 4, 5, 7 }; // a..g
        auto note = bases[first - 'a'];
        // Index of the first octave character: 1 after a bare letter, 2 after an accidental.
        int octaveStart = 1;

        if (value.length() > 1)
        {
            const auto second = value[1];
            if (second == '#' || second == 's')
                ++note, octaveStart = 2;
            else if (second == 'b')
                --note, octaveStart = 2;
        }

        // Worked in long long because a huge octave is cut to the int range by cInteger(), and 12
        // times that overflows an int. The extra 12 puts "c-1" at 0: "bb3" is 11 - 1 + 36 + 12 =
        // 58. A letter without an octave counts as octave 0, so "c" is 12.
        const auto octave = (long long) cInteger (value.substring (octaveStart));
        return (int) juce::jlimit (0LL, 127LL, note + 12 * octave + 12);
    }

    return cInteger (value);
}

juce::String resolveSamplePath (const SfzRegion& region, const juce::File& folder, const juce::String& defaultPath)
{
    // An empty path marks a region that names no sample.
    if (region.sample.isEmpty())
        return {};

    auto path = withSlashes (region.sample);

    if (defaultPath.isNotEmpty() && ! juce::File::isAbsolutePath (path))
        path = defaultPath + path;

    // Tested again after the join, since default_path may itself be absolute.
    if (juce::File::isAbsolutePath (path))
        return path;

    // Relative paths start at the SFZ file's folder: "C4.wav" with default_path "samples/" in
    // /music/piano gives /music/piano/samples/C4.wav.
    return folder.getChildFile (path).getFullPathName();
}
} // namespace hxv::SfzParser
