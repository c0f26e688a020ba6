#include "project/ProjectFile.h"

#include "project/ProjectState.h"

#include "project/FxUnitParameters.h"
#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "util/ReplacementFile.h"
#include "util/ThreadChecks.h"
#include "util/XmlText.h"

namespace Project
{
namespace
{
// Older files numbered note tracks from 1. When every note names a track 1..m, shift them down
// once and mark the root. Projects written by this application carry the mark from the start.
void migrateLegacyNoteTracks (juce::ValueTree& root)
{
    if ((bool) root.getProperty (IDs::legacyTrackChannelsFixed, false))
        return;

    int trackCount = 0;

    for (const auto& track : root.getChildWithName (IDs::MIXER))
        if (track.hasType (IDs::TRACK) && ! isAudioTrack (track))
            trackCount = juce::jmax (trackCount, indexAfter (track.getProperty (IDs::index, 0)));

    auto notes = root.getChildWithName (IDs::NOTES);

    if (! notes.isValid() || notes.getNumChildren() == 0 || trackCount <= 0)
        return;

    for (const auto& note : notes)
    {
        if (! note.hasType (IDs::NOTE))
            continue;

        const int channel = note.getProperty (IDs::c, 0);

        if (channel < 1 || channel > trackCount)
            return;
    }

    for (auto note : notes)
        if (note.hasType (IDs::NOTE))
            note.setProperty (IDs::c, juce::jmax (0, (int) note.getProperty (IDs::c, 0) - 1), nullptr);

    root.setProperty (IDs::legacyTrackChannelsFixed, true, nullptr);
}

/** The first element holding text: the tree's XML never has any, so text is a damaged byte. */
const juce::XmlElement* elementWithText (const juce::XmlElement& element)
{
    for (const auto* child : element.getChildIterator())
    {
        if (child->isTextElement())
        {
            if (child->getText().containsNonWhitespaceChars())
                return &element;
        }
        else if (const auto* found = elementWithText (*child))
        {
            return found;
        }
    }

    return nullptr;
}

// A file's attributes arrive as text, and every later read of a note would parse it again: on the
// message thread, for every lane and editor that walks the notes. A note's numbers are typed once
// here instead, only where the text is a plain number, so each read gives what it gave before.
bool isPlainNumber (const juce::String& text, bool integer)
{
    auto p = text.getCharPointer();

    if (*p == '-' || *p == '+')
        ++p;

    int digits = 0, points = 0;

    for (; ! p.isEmpty(); ++p)
    {
        if (juce::CharacterFunctions::isDigit (*p))
            ++digits;
        else if (*p == '.' && ! integer && points++ == 0)
            continue;
        else
            return false;
    }

    return digits > 0 && (! integer || digits < 10);
}

void typeNoteNumbers (juce::ValueTree node)
{
    if (node.hasType (IDs::NOTE))
    {
        for (const auto* id : { &IDs::n, &IDs::v, &IDs::c })
            if (const auto* value = node.getPropertyPointer (*id); value != nullptr && value->isString()
                                                                  && isPlainNumber (value->toString(), true))
                node.setProperty (*id, value->toString().getIntValue(), nullptr);

        for (const auto* id : { &IDs::s, &IDs::l })
            if (const auto* value = node.getPropertyPointer (*id); value != nullptr && value->isString()
                                                                  && isPlainNumber (value->toString(), false))
                node.setProperty (*id, value->toString().getDoubleValue(), nullptr);

        return;
    }

    for (auto child : node)
        typeNoteNumbers (child);
}
} // namespace

juce::ValueTree ProjectFile::readProjectFile (const juce::File& file, juce::String& error, util::XmlReadWatch watch)
{
    if (! file.existsAsFile())
    {
        error = "File not found: " + file.getFullPathName();
        return {};
    }

    // A damaged byte is refused rather than read as something else: the user keeps the file as it
    // is and hears why, instead of a project that opens with a value quietly changed.
    juce::String parseError;
    bool endedEarly = false;
    auto xml = util::parseXmlFile (file, util::BadUtf8::refuse, parseError, watch, &endedEarly);

    if (xml == nullptr)
    {
        if (endedEarly)
            error = "The project file is cut short: it ends at byte " + juce::String (file.getSize())
                    + ", inside the project";
        else if (parseError.startsWith ("Not valid UTF-8"))
            error = "Not an XML project file: it holds bytes that are not UTF-8 text";
        else
            error = "Not an XML project file: " + parseError;

        return {};
    }

    if (xml->getTagName() != IDs::PROJECT.toString())
    {
        error = "Not a project file: the root element is \"" + xml->getTagName() + "\"";
        return {};
    }

    if (const auto* damaged = elementWithText (*xml))
    {
        error = "Not an XML project file: stray text inside the element \"" + damaged->getTagName() + "\"";
        return {};
    }

    auto loaded = juce::ValueTree::fromXml (*xml);

    if (! loaded.isValid())
    {
        error = "The project file could not be read";
        return {};
    }

    xml.reset();
    typeNoteNumbers (loaded);
    typeFxParameters (loaded);

    error.clear();
    return loaded;
}

juce::ValueTree ProjectFile::adoptLoadedTree (juce::ValueTree newTree, const juce::File& file)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Repairs happen on the detached tree, so listeners only ever see the finished project.
    auto mixer = newTree.getChildWithName (IDs::MIXER);

    if (mixer.isValid())
    {
        applyMixerDefaults (mixer);

        for (auto track : mixer)
        {
            // The same id nextAudioTrackId would give, counted on the new tree's mixer.
            if (isAudioTrack (track) && (int) track.getProperty (IDs::audioTrackId, 0) < 1)
            {
                int largest = 0;

                for (const auto& other : mixer)
                    if (isAudioTrack (other))
                        largest = juce::jmax (largest, (int) other.getProperty (IDs::audioTrackId, 0));

                track.setProperty (IDs::audioTrackId, indexAfter (largest), nullptr);
            }

            project.getTracks().applyTrackDefaults (track);
        }
    }

    migrateLegacyNoteTracks (newTree);
    auto replaced = project.getTree();
    project.swapTree (std::move (newTree));
    project.getUndoHistory().startOver(); // the cleared history held the old tree too
    project.getTakes().rebuildTakeMap();
    path = file.getFullPathName();
    project.sendMixerRevision();
    project.dirty = false;
    return heldOnlyHere (replaced, 1) ? replaced : juce::ValueTree();
}

bool ProjectFile::loadFromFile (const juce::File& file)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    juce::String error;
    auto loaded = readProjectFile (file, error);

    if (! loaded.isValid())
        return false;

    adoptLoadedTree (std::move (loaded), file);
    return true;
}

juce::Result ProjectFile::writeTreeToFile (const juce::ValueTree& treeToWrite, const juce::File& file)
{
    auto xml = treeToWrite.createXml();

    if (xml == nullptr)
        return juce::Result::fail ("the project could not be made into XML");

    packFxParameters (treeToWrite, *xml);

    // Whatever the open project came from, its notes are now on this application's track numbers:
    // the file is marked so that the legacy migration never shifts them when it is opened again.
    // The mark goes on the XML only, so saving leaves the tree and its listeners alone.
    xml->setAttribute (IDs::legacyTrackChannelsFixed, 1);

    // Written whole to a temporary file and only then swapped in, so a failed write keeps the old file.
    return util::replaceFile (file,
                              [&xml] (juce::OutputStream& out)
                              {
                                  xml->writeTo (out, {});
                                  return true;
                              });
}

juce::Result ProjectFile::saveToFile (const juce::File& file)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    project.getTakes().syncTakeMapToTree();
    return saveTree (project.tree, file);
}

juce::Result ProjectFile::saveTree (const juce::ValueTree& treeToWrite, const juce::File& file)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (const auto written = writeTreeToFile (treeToWrite, file); written.failed())
        return written;

    path = file.getFullPathName();
    project.dirty = false;
    return juce::Result::ok();
}
} // namespace Project
