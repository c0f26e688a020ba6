/*
 * Decides whether a catalogue item has something to play by looking for a file that exists and is
 * not empty; no audio is decoded. isItemPlayable chooses the test by the item's kind: an XPM
 * program is parsed and searched for a usable layer, an SFZ file is read as text line by line, and
 * a folder is listed. One hit is enough, so these searches stop at the first sample found. No
 * result is kept between calls, so the answer reflects the disk at that moment.
 */
#include "library/PlayableItemChecks.h"

#include "util/Utf8Text.h"
#include "util/XmlText.h"

namespace hxv
{
namespace
{
bool isNonEmptyFile (const juce::File& file) { return file.existsAsFile() && file.getSize() > 0; }

const juce::XmlElement* firstChildNamed (const juce::XmlElement& element, const char* name)
{
    for (auto* child : element.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (name))
            return child;
    return nullptr;
}

// Accepts the null that firstChildNamed returns for an absent child, so the two can be chained
// without a test.
juce::String childText (const juce::XmlElement* child)
{
    return child != nullptr ? child->getAllSubText().trim() : juce::String();
}

/** The named file under the folder; the name may hold '/'-separated subfolders. */
juce::File childOf (const juce::File& folder, const juce::String& name)
{
    return folder.getChildFile (name);
}

/** Where the value of an opcode ends: at a '<', or before the blank that precedes the next
    "name=" (so file names with blanks stay whole), else at the line's end. */
int sfzValueEnd (const juce::String& line, int valueStart)
{
    const int length = line.length();
    const int lt = line.indexOfChar (valueStart, '<');
    const int eq = line.indexOfChar (valueStart, '=');

    if (lt < 0 && eq < 0)
        return length;
    if (lt >= 0 && (eq < 0 || lt < eq))
        return lt;

    // In "sample=Grand C4.wav lokey=60" the search runs back from the second '=' to the 'l' of
    // "lokey"; the blank left at the end of the value is trimmed by unquoted.
    for (int e = eq - 1; e > valueStart; --e)
        if (juce::CharacterFunctions::isWhitespace (line[e - 1]))
            return e;

    // An '=' with no blank before it belongs to the value, as in "sample=a=b.wav", so the rest of
    // the line is taken.
    return length;
}

juce::String unquoted (juce::String value)
{
    value = value.trim();
    // Quotes go only as a matching pair, and the length test keeps a lone quote from counting as
    // both ends.
    if (value.length() >= 2 && (value[0] == '"' || value[0] == '\'') && value.getLastCharacter() == value[0])
        value = value.substring (1, value.length() - 1);
    return value.replaceCharacter ('\\', '/');
}

juce::File sfzSampleFile (const juce::File& base, const juce::String& defaultPath, const juce::String& value)
{
    if (juce::File::isAbsolutePath (value))
        return juce::File (value);

    if (defaultPath.isNotEmpty())
    {
        // One slash is added only when neither side has it: "Samples" and "C4.wav" give
        // "Samples/C4.wav".
        const auto joined = defaultPath.endsWithChar ('/') || value.startsWithChar ('/') ? defaultPath + value
                                                                                         : defaultPath + "/" + value;
        return juce::File::isAbsolutePath (joined) ? juce::File (joined) : childOf (base, joined);
    }

    return childOf (base, value);
}
} // namespace

bool isNonEmptyAudioFile (const juce::File& file)
{
    if (! isNonEmptyFile (file))
        return false;

    const auto ext = file.getFileExtension();
    return ext.equalsIgnoreCase (".wav") || ext.equalsIgnoreCase (".flac") || ext.equalsIgnoreCase (".aif")
           || ext.equalsIgnoreCase (".aiff");
}

juce::File locateSampleInFolder (const juce::File& folder, const juce::String& name)
{
    if (! folder.isDirectory() || name.isEmpty())
        return {};

    if (const auto named = childOf (folder, name); isNonEmptyAudioFile (named))
        return named;

    // The extension is appended, not exchanged, so "Kick.01" finds "Kick.01.wav". Both spellings
    // are tried because file names may be case-sensitive.
    for (auto* ext : { ".wav", ".WAV", ".flac", ".FLAC", ".aif", ".AIF", ".aiff", ".AIFF" })
        if (const auto withExtension = childOf (folder, name + ext); isNonEmptyFile (withExtension))
            return withExtension;

    return {};
}

bool findSampleInFolder (const juce::File& folder, const juce::String& name)
{
    return locateSampleInFolder (folder, name) != juce::File();
}

juce::File locateXpmSampleFile (const juce::File& programFolder, const juce::String& reference)
{
    const auto ref = reference.trim().replaceCharacter ('\\', '/');
    if (ref.isEmpty())
        return {};

    if (juce::File::isAbsolutePath (ref) && isNonEmptyAudioFile (juce::File (ref)))
        return juce::File (ref);

    const auto parent = programFolder.getParentDirectory();
    // The order is the priority: the program's own folder and its sample folders come before the
    // parent's.
    const juce::File candidates[] = { programFolder, programFolder.getChildFile ("Samples"),
                                      programFolder.getChildFile ("samples"), parent,
                                      parent.getChildFile ("Samples"), parent.getChildFile ("samples") };

    const auto tryAll = [&candidates] (const juce::String& name)
    {
        for (const auto& folder : candidates)
            if (auto found = locateSampleInFolder (folder, name); found != juce::File())
                return found;
        return juce::File();
    };

    if (auto found = tryAll (ref); found != juce::File())
        return found;

    // The full reference has been tried in all the folders by now, so a match with its subfolders
    // wins. Only then does "Kits/808/Kick" fall back to "Kick", which finds samples whose folders
    // were laid out differently.
    return ref.containsChar ('/') ? tryAll (ref.fromLastOccurrenceOf ("/", false, false)) : juce::File();
}

bool findXpmSampleFile (const juce::File& programFolder, const juce::String& reference)
{
    return locateXpmSampleFile (programFolder, reference) != juce::File();
}

bool xpmElementHasPlayableSample (const juce::XmlElement& element, const juce::File& programFolder)
{
    // Other elements are searched to any depth; a Layer ends the descent and is judged by its
    // direct children.
    if (! element.getTagName().equalsIgnoreCase ("Layer"))
    {
        for (auto* child : element.getChildIterator())
            if (xpmElementHasPlayableSample (*child, programFolder))
                return true;
        return false;
    }

    // A layer without an Active child counts as active, since its empty text is not "false".
    if (const auto* active = firstChildNamed (element, "Active"); childText (active).equalsIgnoreCase ("false"))
        return false;

    for (auto* name : { "SampleFile", "SampleName" })
        if (const auto ref = childText (firstChildNamed (element, name));
            ref.isNotEmpty() && findXpmSampleFile (programFolder, ref))
            return true;

    return false;
}

bool sfzHasPlayableSample (const juce::File& sfzFile)
{
    if (! isNonEmptyFile (sfzFile))
        return false;

    const auto text = util::readTextFile (sfzFile, util::BadUtf8::readAsLatin1).value_or (juce::String());
    if (text.isEmpty())
        return false;

    const auto base = sfzFile.getParentDirectory();
    // Declared outside the loop because a default_path holds for the samples on later lines until
    // another one replaces it.
    juce::String defaultPath;

    for (auto line : juce::StringArray::fromLines (text))
    {
        line = line.upToFirstOccurrenceOf ("//", false, false).trim();
        int p = 0;

        while (p < line.length())
        {
            const int pathAt = line.indexOfIgnoreCase (p, "default_path=");
            const int sampleAt = line.indexOfIgnoreCase (p, "sample=");
            if (pathAt < 0 && sampleAt < 0)
                break;

            const bool isPath = pathAt >= 0 && (sampleAt < 0 || pathAt < sampleAt);
            const int s = isPath ? pathAt : sampleAt;
            // 13 and 7 are the lengths of "default_path=" and "sample=".
            const int valueStart = s + (isPath ? 13 : 7);
            // Moving on before the test below keeps a rejected match from being found again
            // without end.
            p = valueStart;

            // The opcode must start the line or follow a blank or a header's closing bracket, so
            // "my_sample=" is not taken for "sample=".
            if (s > 0 && ! juce::CharacterFunctions::isWhitespace (line[s - 1]) && line[s - 1] != '>')
                continue;

            const int valueEnd = sfzValueEnd (line, valueStart);
            const auto value = unquoted (line.substring (valueStart, valueEnd));
            p = juce::jmax (p, valueEnd);

            if (isPath)
                defaultPath = value;
            else if (value.isNotEmpty() && isNonEmptyFile (sfzSampleFile (base, defaultPath, value)))
                return true;
        }
    }

    return false;
}

bool isItemPlayable (const InstrumentCatalogItem& item)
{
    const auto kind = item.source_type.trim().toLowerCase();
    // These kinds are accepted without looking at the item's path.
    if (kind == "orvane_analog" || kind == "orvane_studio" || kind == "vst3")
        return true;

    const auto path = item.path.trim();
    // juce::File expects an absolute path, so a relative one is turned away before the file object
    // is made.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return false;

    const juce::File file (path);

    if (kind == "xpm")
    {
        if (! isNonEmptyFile (file))
            return false;
        juce::String error;
        const auto root = util::parseXmlFile (file, util::BadUtf8::readAsLatin1, error);
        return root != nullptr && xpmElementHasPlayableSample (*root, file.getParentDirectory());
    }

    if (kind == "sfz")
        return sfzHasPlayableSample (file);

    if (kind == "multisample_folder" || kind == "multisample")
    {
        if (! file.isDirectory())
            return false;
        // Any non-empty audio file will do; its name is not checked for a note here.
        for (const auto& entry : juce::RangedDirectoryIterator (file, false, "*", juce::File::findFiles))
            if (isNonEmptyAudioFile (entry.getFile()))
                return true;
        return false;
    }

    if (kind == "sf2" || kind == "audio" || kind == "sample")
        return isNonEmptyFile (file);

    // An unknown kind counts as not playable.
    return false;
}
} // namespace hxv
