/*
 * Holds the open project's tree and keeps the state around it in step. The object listens to its
 * own tree, so an edit comes back as a callback that sets the dirty flag, marks the notes edited
 * or updates the active take. A reset empties and refills the same tree, while a load puts another
 * one in its place and carries the listeners across. Code that wants a clean dirty flag therefore
 * has to clear it after its changes.
 */
#include "project/ProjectState.h"

#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "util/ThreadChecks.h"

namespace Project
{
ProjectState::ProjectState()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    resetToDefaultProject();
    // Attached after the default project is built, so building it does not reach the callbacks
    // below and mark a new project dirty.
    tree.addListener (this);
}

ProjectState::~ProjectState()
{
    tree.removeListener (this);
}

//==============================================================================
void ProjectState::resetToDefaultProject()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    takes.getMap().clear();
    midiNotes.markEdited();

    // The root is emptied rather than replaced, so listeners stay attached and see the change, but
    // handles on its old children now point at detached nodes.
    tree.removeAllChildren (&undoManager);
    tree.removeAllProperties (&undoManager);
    tree.setProperty (IDs::version, projectFormatVersion, &undoManager);
    tree.setProperty (IDs::preferLiveMix, false, &undoManager);

    // Notes of a project made here are already on the right tracks; the mark keeps the legacy
    // track migration of the file reader away from it.
    tree.setProperty (IDs::legacyTrackChannelsFixed, true, nullptr);

    tree.appendChild (juce::ValueTree (IDs::GENERATION), &undoManager);

    juce::ValueTree mixer (IDs::MIXER);
    applyMixerDefaults (mixer);
    // The local handle shares its node with the tree, so the tracks appended to it below land in
    // the project.
    tree.appendChild (mixer, &undoManager);

    for (int i = 0; i < 4; ++i)
    {
        juce::ValueTree track (IDs::TRACK);
        track.setProperty (IDs::index, i, nullptr);
        track.setProperty (IDs::midiChannel, i, nullptr);
        // Defaults go on before the track is appended, so listeners meet a finished track. The
        // four tracks get indexes and MIDI channels 0 to 3.
        getTracks().applyTrackDefaults (track);
        mixer.appendChild (track, &undoManager);
    }

    for (auto& type : { IDs::INSTRUMENTS, IDs::NOTES, IDs::MIDI_EVENTS, IDs::FX_CHAINS })
        tree.appendChild (juce::ValueTree (type), &undoManager);

    // Has to follow the undoable edits above, or undo could take the new project apart step by
    // step.
    undoHistory.startOver();
    file.forgetPath();
    sendMixerRevision();
}

void ProjectState::newProject()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    resetToDefaultProject();
    // Cleared last, because the reset's own edits set it through the callbacks.
    dirty = false;
}

//==============================================================================
void ProjectState::addListener (juce::ValueTree::Listener* listener)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (listener == nullptr)
        return;

    // This list is what a tree swap walks to move listeners over. It holds raw pointers, so a
    // listener must be removed before it is destroyed.
    if (! projectListeners.contains (listener))
        projectListeners.add (listener);

    tree.addListener (listener);
}

void ProjectState::removeListener (juce::ValueTree::Listener* listener)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (listener == nullptr)
        return;

    projectListeners.removeFirstMatchingValue (listener);
    tree.removeListener (listener);
}

void ProjectState::swapTree (juce::ValueTree newTree)
{
    // The swap raises no child callbacks, so the notes are marked by hand.
    midiNotes.markEdited();

    // Listeners move by hand so that none of them gets a redirect callback.
    for (auto* listener : projectListeners)
        if (listener != nullptr)
            tree.removeListener (listener);

    tree.removeListener (this);
    tree = std::move (newTree);
    tree.addListener (this);

    for (auto* listener : projectListeners)
        if (listener != nullptr)
            tree.addListener (listener);
}

void ProjectState::sendMixerRevision()
{
    auto mixer = getMixerNode();

    // Notifies listeners without storing a value, so the tree itself does not change.
    if (mixer.isValid())
        mixer.sendPropertyChangeMessage (IDs::mixerRevision);
}

//==============================================================================
void ProjectState::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    // The mixer revision is a refresh signal and not an edit, so it must not make the project
    // dirty.
    if (property != IDs::mixerRevision)
        dirty = true;

    if (changed.hasType (IDs::NOTE))
        midiNotes.markEdited();

    // A take switch that is undone or redone brings the take map's active take along.
    if (property == IDs::activeTakeNumber && changed.hasType (IDs::TRACK))
        if (const auto found = takes.getMap().find ((int) changed.getProperty (IDs::index, -1));
            found != takes.getMap().end() && ! found->second.takes.empty())
        {
            // Undoing the first switch removes the property again. With takes 1 and 2 in that
            // order, the fallback then gives take 1.
            const int take = changed.getProperty (IDs::activeTakeNumber, found->second.takes.front().takeNumber);

            // A number that matches no take leaves the map's active take as it was.
            if (found->second.findTake (take) != nullptr)
                found->second.activeTakeNumber = take;
        }
}

void ProjectState::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    dirty = true;

    // Adding a whole note list reports just the list and not each note in it, so both types are
    // checked.
    if (child.hasType (IDs::NOTE) || child.hasType (IDs::NOTES))
        midiNotes.markEdited();
}

void ProjectState::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    dirty = true;

    if (child.hasType (IDs::NOTE) || child.hasType (IDs::NOTES))
        midiNotes.markEdited();
}

void ProjectState::valueTreeChildOrderChanged (juce::ValueTree&, int, int)
{
    dirty = true;
}

void ProjectState::valueTreeParentChanged (juce::ValueTree&)
{
    dirty = true;
}

//==============================================================================
juce::ValueTree ProjectState::getMixerNode() const
{
    return tree.getChildWithName (IDs::MIXER);
}

//==============================================================================
// The song's tempo, as the MIDI files and the engine read it
} // namespace Project
