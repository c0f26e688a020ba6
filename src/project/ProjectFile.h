#pragma once

/*  The project's file: reading and checking one into a fresh tree, swapping that tree in, writing
    the tree through a temporary file, and which file the open project is.

    What it owns: the open project's file path. A load builds and checks a detached tree and swaps
    it in only when it is a project; a save writes every byte to a temporary file before it
    replaces the old one. A failed load or save leaves the open project and the old file as they
    were, and says why.

    Threads: the message thread only. readProjectFile and writeTreeToFile touch nothing of the
    open project, so a worker may read or write a detached tree with them.
*/

#include "util/XmlText.h"

#include <juce_data_structures/juce_data_structures.h>

namespace Project
{
class ProjectState;

class ProjectFile
{
public:
    explicit ProjectFile (ProjectState& owner) : project (owner) {}

    /** Reads an XML project and swaps it in; false (with nothing changed) when the file is not one. */
    bool loadFromFile (const juce::File& file);

    /** Writes the take map into the tree, then the tree to the file; a failure says why. */
    juce::Result saveToFile (const juce::File& file);

    /** Writes a tree (the project's own or a copy prepared for the file) and, once it is written,
        makes the file the project's and clears the dirty flag; a failure says why and changes
        neither. */
    juce::Result saveTree (const juce::ValueTree& treeToWrite, const juce::File& file);

    /** Reads and checks a project file into a fresh, detached tree; invalid with an error text when
        the file is not a project. Nothing of the open project is touched. */
    static juce::ValueTree readProjectFile (const juce::File& file, juce::String& error, util::XmlReadWatch watch = {});

    /** Swaps a tree made by readProjectFile in as the project: defaults, legacy migration, undo
        history, take map, project file and dirty flag, as a successful load leaves them. Gives back
        the project it replaced when nothing else holds any of it, for another thread to free (a big
        project's notes are many small blocks); else nothing, and the old tree is let go here. */
    juce::ValueTree adoptLoadedTree (juce::ValueTree newTree, const juce::File& file);

    /** Writes a tree through a temporary file. The file's root carries the legacy-migration mark,
        whether or not the tree does. A failure says why. */
    static juce::Result writeTreeToFile (const juce::ValueTree& treeToWrite, const juce::File& file);

    /** The open project's file; empty while it has none. */
    const juce::String& getPath() const noexcept { return path; }
    void forgetPath() { path.clear(); }

private:
    ProjectState& project;
    juce::String path;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProjectFile)
};
} // namespace Project
