#include "ui/arrangement/TrackListComponent.h"

#include "project/Identifiers.h"
#include "project/MidiClips.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"
#include "util/ThreadChecks.h"

#include <algorithm>

namespace UI
{
namespace IDs = Project::IDs;

namespace
{
enum AddTrackMenuItem
{
    addMidiItem = 1,
    addMonoAudioItem,
    addStereoAudioItem,
    addPadItem
};

const juce::String padInstrumentId = "mpc_pads";
const juce::String padTrackName = "Sample Pad Track";
const juce::String defaultInstrumentId = "default_sine";

int indexOfNewTrack (const juce::ValueTree& track, int fallback)
{
    return track.getProperty (IDs::index, fallback);
}

/** Appends copies of the children of `type` whose "c" is `from`, renumbered to `to`. */
void copyTrackChildren (juce::ValueTree parent, const juce::Identifier& type, int from, int to,
                        juce::UndoManager* undo)
{
    if (! parent.isValid())
        return;

    std::vector<juce::ValueTree> copies;
    for (const auto& child : parent)
    {
        if (child.hasType (type) && (int) child.getProperty (IDs::c, -1) == from)
        {
            auto copy = child.createCopy();
            copy.setProperty (IDs::c, to, nullptr);
            copies.push_back (copy);
        }
    }

    for (auto& copy : copies)
        parent.appendChild (copy, undo);
}
} // namespace

//==============================================================================
void TrackListComponent::showAddTrackMenu()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    juce::PopupMenu menu;
    menu.addItem (addMidiItem, "+ MIDI Track");
    menu.addSeparator();
    menu.addItem (addMonoAudioItem, "+ Audio Track (Mono)");
    menu.addItem (addStereoAudioItem, "+ Audio Track (Stereo)");
    menu.addSeparator();
    menu.addItem (addPadItem, "+ Sample Pad Track");

    juce::Component::SafePointer<TrackListComponent> list (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&addTrackButton).withMinimumWidth (190),
                        [list] (int result) {
                            if (list != nullptr)
                                list->handleAddTrackMenuResult (result);
                        });
}

void TrackListComponent::handleAddTrackMenuResult (int itemId)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    switch (itemId)
    {
        case addMidiItem: addTrack (0, {}); break;
        case addMonoAudioItem: addAudioTrack (false, {}); break;
        case addStereoAudioItem: addAudioTrack (true, {}); break;
        case addPadItem: addPadTrack (padTrackName); break;
        default: break;
    }
}

void TrackListComponent::rebuildAndSelect (int index)
{
    setProjectState (project);
    selectTrack (index);
}

//==============================================================================
bool TrackListComponent::addTrack (int kind, const juce::String& name)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (kind == 1)
        return addAudioTrack (false, name);

    if (project != nullptr)
    {
        const auto track = project->getTracks().addMidiTrack (name, defaultInstrumentId, true);
        if (! track.isValid())
        {
            // A header of no project would vanish at the next rebuild and is never saved.
            juce::Logger::writeToLog ("The project gave no new MIDI track; nothing was added");
            return false;
        }
        rebuildAndSelect (indexOfNewTrack (track, headers.size()));
        return true;
    }

    const int index = headers.size();
    auto* header = appendHeader();
    header->setIsAudioTrack (false);
    header->setTrackName (name.isNotEmpty() ? name : "Track " + juce::String (index + 1));
    header->setFadersDimmed (masterReferenceMode);
    layoutRows();
    selectTrack (index);
    const int count = headers.size();
    listeners.call ([count] (Listener& l) { l.trackListChanged (count); });
    return true;
}

bool TrackListComponent::addAudioTrack (bool stereo, const juce::String& name)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (project != nullptr)
    {
        const auto track = project->getTracks().addAudioTrack (name, stereo);
        if (! track.isValid())
        {
            juce::Logger::writeToLog ("The project gave no new audio track; nothing was added");
            return false;
        }
        rebuildAndSelect (indexOfNewTrack (track, headers.size()));
        return true;
    }

    const int index = headers.size();
    auto* header = headers.add (std::make_unique<TrackHeaderComponent> (index));
    header->setIsAudioTrack (true);
    header->inputChannel = 0;
    header->stereoInput = stereo;
    header->refreshInputChannelList();
    header->setTrackColour (juce::Colour (0xff2196f3));
    header->setTrackName (name.isNotEmpty() ? name : "Audio " + juce::String (index + 1));
    header->addListener (this);
    if (inputChannelNamesProvider)
        header->setInputChannelNamesProvider (inputChannelNamesProvider);
    header->setFadersDimmed (false);
    content.addAndMakeVisible (header);
    layoutRows();
    selectTrack (index);
    const int count = headers.size();
    listeners.call ([count] (Listener& l) { l.trackListChanged (count); });
    return true;
}

bool TrackListComponent::addPadTrack (const juce::String& name)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto trackName = name.isNotEmpty() ? name : padTrackName;

    if (project != nullptr)
    {
        const auto track = project->getTracks().addMidiTrack (trackName, padInstrumentId, true);
        if (! track.isValid())
        {
            juce::Logger::writeToLog ("The project gave no new pad track; nothing was added");
            return false;
        }
        const int index = indexOfNewTrack (track, headers.size());
        rebuildAndSelect (index);
        listeners.call ([index] (Listener& l) { l.instrumentSelected (index, padInstrumentId); });
        return true;
    }

    addTrack (0, trackName);
    if (! headers.isEmpty())
        headers.getLast()->setInstrumentById (padInstrumentId);
    const int last = headers.size() - 1;
    listeners.call ([last] (Listener& l) { l.instrumentSelected (last, padInstrumentId); });
    return true;
}

//==============================================================================
void TrackListComponent::duplicateTrack (int index)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto* source = getTrackHeader (index);
    if (source == nullptr)
        return;

    const auto copyName = source->trackName + " Copy";
    const auto colour = source->trackColour;
    const auto headerInstrument = source->instrumentId;
    const bool audio = source->isAudioTrack;

    if (! audio && project != nullptr)
    {
        const int sourceIndex = projectIndexAt (index);
        const auto sourceTrack = project->getTracks().getTrack (sourceIndex);
        auto instrument = headerInstrument;
        if (instrument.isEmpty())
            instrument = sourceTrack.getProperty (IDs::instrumentId).toString();
        if (instrument.isEmpty())
            instrument = defaultInstrumentId;

        const int channel = project->getTracks().findFreeMidiChannel();

        // A General MIDI track plays drums by being on the drum channel; the copy, on a channel of
        // its own (one channel is one engine slot, whose mute and solo would join the two), names
        // the kit instead, so it sounds the same.
        const int sourceChannel = Project::trackMidiChannel (sourceTrack, sourceIndex);
        const bool generalMidi = instrument.startsWith ("gm_program:") || instrument.startsWith ("midi:");
        if (generalMidi && sourceChannel == 9 && channel != 9)
            instrument = "midi:drums";

        // Made without its name and instrument, which could put it on the drum channel, in the
        // source's slot, for a moment; both are set below as part of the same step.
        auto newTrack = project->getTracks().addMidiTrack ({}, {}, true);
        if (newTrack.isValid())
        {
            const int newIndex = indexOfNewTrack (newTrack, headers.size());

            // Everything copied belongs to the "Add MIDI Track" step, so one undo takes all of it back:
            // what the source plays, its synth settings, plug-in state and kit, and its whole mix.
            auto* undo = &project->getUndoManager();
            static const juce::Identifier notCopied[] = { IDs::index, IDs::name, IDs::midiChannel, IDs::instrumentId,
                                                          IDs::midiSourceTrackIndex, IDs::activeTakeNumber,
                                                          IDs::takeRatingsRevision };
            // The channel first: each mix value reaches the slot of the channel the track has then.
            newTrack.setProperty (IDs::midiChannel, channel, undo);
            newTrack.setProperty (IDs::name, copyName, undo);
            newTrack.setProperty (IDs::instrumentId, instrument, undo);
            for (int i = 0; i < sourceTrack.getNumProperties(); ++i)
            {
                const auto property = sourceTrack.getPropertyName (i);
                if (std::find (std::begin (notCopied), std::end (notCopied), property) == std::end (notCopied))
                    newTrack.setProperty (property, sourceTrack.getProperty (property), undo);
            }
            if (const auto pads = sourceTrack.getChildWithName (IDs::MPC_PADS); pads.isValid())
                newTrack.appendChild (pads.createCopy(), undo);
            copyTrackFxChain (sourceIndex, newIndex, undo);

            copyTrackReferences (sourceIndex, newIndex, undo);
            setProjectState (project);

            if (auto* copy = getTrackHeader (newIndex))
            {
                copy->setTrackColour (colour);
                copy->setInstrumentById (instrument);
            }
            selectTrack (newIndex);
            listeners.call ([newIndex, &instrument] (Listener& l) { l.instrumentSelected (newIndex, instrument); });
            return;
        }
    }

    // Audio copies, copies without a project, and a MIDI copy the project would not make.
    if (! addTrack (audio ? 1 : 0, copyName))
        return;

    const int last = headers.size() - 1;
    if (auto* copy = getTrackHeader (last))
    {
        copy->setTrackColour (colour);
        if (headerInstrument.isNotEmpty())
            copy->setInstrumentById (headerInstrument);
    }

    if (project != nullptr && ! audio)
    {
        copyTrackChildren (project->getTree().getChildWithName (IDs::NOTES), IDs::NOTE, projectIndexAt (index),
                           projectIndexAt (last), &project->getUndoManager());
    }
    selectTrack (last);
}

void TrackListComponent::copyTrackFxChain (int sourceIndex, int newIndex, juce::UndoManager* undo)
{
    auto chains = project->getFxChains().getOrCreateFxChains();
    const auto sourceKey = Project::makeTrackId (sourceIndex), copyKey = Project::makeTrackId (newIndex);

    for (const auto& bus : chains)
    {
        if (bus.hasType (IDs::FX_BUS) && bus.getProperty (IDs::bus).toString() == sourceKey && bus.getNumChildren() > 0)
        {
            auto copy = bus.createCopy();
            copy.setProperty (IDs::bus, copyKey, nullptr);

            // Each unit is a unit of its own, with an id of its own.
            for (auto unit : copy)
                if (unit.hasType (IDs::FX_UNIT))
                    unit.setProperty (IDs::id, Project::makeRandomHexId(), nullptr);

            chains.appendChild (copy, undo);
            return;
        }
    }
}

void TrackListComponent::copyTrackReferences (int sourceIndex, int newIndex, juce::UndoManager* undo)
{
    auto& tree = project->getTree();
    copyTrackChildren (tree.getChildWithName (IDs::NOTES), IDs::NOTE, sourceIndex, newIndex, undo);
    copyTrackChildren (tree.getChildWithName (IDs::MIDI_EVENTS), IDs::MIDI_EVENT, sourceIndex, newIndex, undo);
}

//==============================================================================
void TrackListComponent::moveTrack (int fromIndex, int toIndex)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const int count = headers.size();
    if (! juce::isPositiveAndBelow (fromIndex, count) || ! juce::isPositiveAndBelow (toIndex, count)
        || fromIndex == toIndex)
        return;

    // The project's order moves too: lanes, deletes, imports and duplicates address a track by its
    // place, so place and "index" must agree after the move.
    if (project != nullptr
        && !project->getTracks().moveTrack (projectIndexAt (fromIndex), projectIndexAt (toIndex)))
        return;

    headers.move (fromIndex, toIndex);

    const int selected = selectedIndex;
    if (selected == fromIndex)
        selectedIndex = toIndex;
    else if (fromIndex < selected && toIndex >= selected)
        selectedIndex = selected - 1;
    else if (fromIndex > selected && toIndex <= selected)
        selectedIndex = selected + 1;

    if (project != nullptr)
    {
        std::vector<bool> expandedFlags;
        for (auto* header : headers)
            expandedFlags.push_back (header->expanded);
        bindHeaders (collectTrackTrees (true), expandedFlags);
        refreshTakeInfo();
    }
    else
    {
        for (int i = 0; i < headers.size(); ++i)
            headers[i]->setTrackIndex (i);
    }

    layoutRows();
    listeners.call ([fromIndex, toIndex] (Listener& l) { l.trackMoved (fromIndex, toIndex); });
}

void TrackListComponent::deleteTrack (int index)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (project != nullptr)
    {
        if (juce::isPositiveAndBelow (index, headers.size())
            && project->getTracks().deleteTrack (projectIndexAt (index)))
            setProjectState (project);
        return;
    }

    if (! juce::isPositiveAndBelow (index, headers.size()))
        return;

    headers[index]->removeListener (this);
    headers.remove (index);
    for (int i = index; i < headers.size(); ++i)
        headers[i]->setTrackIndex (i);
    if (selectedIndex > headers.size() - 1)
        selectedIndex = headers.size() - 1;
    layoutRows();
    const int remaining = headers.size();
    listeners.call ([remaining] (Listener& l) { l.trackListChanged (remaining); });
}
} // namespace UI
