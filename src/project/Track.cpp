/*
 * Reads and writes one TRACK node in place, supplying a fallback for each property the node lacks,
 * so a default-constructed view still answers every getter.
 */
#include "project/Track.h"

#include "project/Identifiers.h"
#include "project/ProjectTree.h"

namespace Project
{
Track::Track (juce::ValueTree trackNode) : node (std::move (trackNode))
{
    // An empty node is accepted, since a lookup that finds no track hands one over; a node of
    // another type trips the assertion in debug builds.
    jassert (! node.isValid() || node.hasType (IDs::TRACK));
}

int Track::getIndex() const
{
    return node.getProperty (IDs::index, -1);
}

juce::String Track::getName() const
{
    return node.getProperty (IDs::name).toString();
}

bool Track::isAudio() const
{
    return isAudioTrack (node);
}

double Track::getVolume() const
{
    return node.getProperty (IDs::volume, defaultTrackVolume);
}

double Track::getPan() const
{
    return node.getProperty (IDs::pan, 0.0);
}

double Track::getStereoWidth() const
{
    return node.getProperty (IDs::stereoWidth, 1.0);
}

bool Track::isMuted() const
{
    return node.getProperty (IDs::mute, false);
}

bool Track::isSoloed() const
{
    return node.getProperty (IDs::solo, false);
}

double Track::getSendLevel (int send) const
{
    // Without this test the choice below would treat any number but 0 as send B, so 2 would read
    // B's level.
    if (send != 0 && send != 1)
        return 0.0;

    return node.getProperty (send == 0 ? IDs::sendA : IDs::sendB, 0.0);
}

int Track::getMidiChannel() const
{
    return trackMidiChannel (node, -1);
}

juce::String Track::getInstrumentId() const
{
    return trackInstrumentId (node);
}

int Track::getAudioTrackId() const
{
    return node.getProperty (IDs::audioTrackId, -1);
}

void Track::setName (const juce::String& name, juce::UndoManager* undoManager)
{
    // Opens no transaction: the rename joins whichever one is current, and a null manager writes
    // it without undo.
    node.setProperty (IDs::name, name, undoManager);
}
} // namespace Project
