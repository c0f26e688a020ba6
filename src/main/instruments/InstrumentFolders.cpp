/*
 * Turns the ";"-separated folder setting into folders that exist, adds a folder to that text, and
 * gathers the folders a scan covers. Both list functions judge whether an entry exists through
 * existingFolder, and nothing is kept between calls.
 */
#include "main/instruments/InstrumentFolders.h"

namespace instrumentfolders
{
juce::File existingFolder (const juce::String& path)
{
    const auto trimmed = path.trim();

    // The text is checked before a juce::File is made from it, as File expects an absolute path.
    if (trimmed.isEmpty() || ! juce::File::isAbsolutePath (trimmed))
        return {};

    const juce::File folder (trimmed);
    return folder.isDirectory() ? folder : juce::File();
}

juce::String withFolder (const juce::String& list, const juce::File& folder, bool dropMissing)
{
    auto entries = juce::StringArray::fromTokens (list, ";", {});
    entries.trim();
    entries.removeEmptyStrings();

    // Going from the end down keeps the indices still to visit valid after a removal.
    if (dropMissing)
        for (int i = entries.size(); --i >= 0;)
            if (existingFolder (entries[i]) == juce::File())
                entries.remove (i);

    const auto path = folder.getFullPathName();

    if (! entries.contains (path, true))
        entries.add (path);

    return entries.joinIntoString (";");
}

juce::StringArray scanFolders (const juce::String& list, const juce::Array<juce::File>& startFolders)
{
    juce::StringArray folders;

    const auto add = [&folders] (const juce::File& folder)
    {
        if (! folders.contains (folder.getFullPathName(), true))
            folders.add (folder.getFullPathName());
    };

    for (const auto& entry : juce::StringArray::fromTokens (list, ";", {}))
        if (const auto folder = existingFolder (entry); folder != juce::File())
            add (folder);

    for (auto folder : startFolders)
    {
        for (int level = 0; level < 8 && folder.isDirectory(); ++level)
        {
            for (const auto* name : { "instruments", "expansions" })
                if (const auto child = folder.getChildFile (name); child.isDirectory())
                    add (child);

            const auto parent = folder.getParentDirectory();

            // At the root the parent is the folder itself, so without this the root would be
            // looked at again for every level left.
            if (parent == folder)
                break;

            folder = parent;
        }
    }

    // The developer machine's fixed expansion folders are Windows paths and never exist here.
    return folders;
}
} // namespace instrumentfolders
