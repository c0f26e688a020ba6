// GCC 12 takes the framework listener list's iterator, which unlinks itself when it goes out of
// scope, for a dangling pointer.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif

#include "ui/pianoroll/PianoRollComponent.h"

#include "project/Identifiers.h"
#include "ui/Palette.h"

namespace
{
constexpr int keyboardWidth = 48;
constexpr int lowestNote = 36, highestNote = 96;

bool isBlackKey (int note)
{
    const int pc = note % 12;
    return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
}
} // namespace

PianoRollComponent::PianoRollComponent (hxv::AudioEngine& audioEngine)
    : engine (audioEngine)
{
    setOpaque (true);
}

PianoRollComponent::~PianoRollComponent() { setProjectState (nullptr); }

void PianoRollComponent::setProjectState (Project::ProjectState* state)
{
    if (project == state)
        return;

    if (project != nullptr)
        project->removeListener (this);

    project = state;

    if (project != nullptr)
        project->addListener (this);

    repaint();
}

void PianoRollComponent::setBpm (int newBpm)
{
    bpm = juce::jlimit (30, 300, newBpm);
    repaint();
}

void PianoRollComponent::setActiveTrack (int trackIndex)
{
    activeTrack = juce::jmax (0, trackIndex);
    repaint();
}

void PianoRollComponent::setPadLaneMode (bool padLanes)
{
    if (padLaneMode != padLanes)
    {
        padLaneMode = padLanes;
        repaint();
    }
}

void PianoRollComponent::setDrumLaneMode (bool drumLanes)
{
    if (drumLaneMode != drumLanes)
    {
        drumLaneMode = drumLanes;
        repaint();
    }
}

void PianoRollComponent::paint (juce::Graphics& g)
{
    g.fillAll (Palette::colour (Palette::windowBackground));

    const int rows = highestNote - lowestNote + 1;
    const auto rowHeight = (float) getHeight() / (float) rows;
    const int gridWidth = juce::jmax (1, getWidth() - keyboardWidth);
    constexpr int beatsShown = 32;
    const auto pixelsPerBeat = (float) gridWidth / beatsShown;

    for (int note = lowestNote; note <= highestNote; ++note)
    {
        const auto y = (float) (highestNote - note) * rowHeight;
        g.setColour (juce::Colour (isBlackKey (note) ? 0xff202022u : Palette::panelBackground));
        g.fillRect ((float) keyboardWidth, y, (float) gridWidth, rowHeight);
        g.setColour (isBlackKey (note) ? juce::Colour (0xff2a2a2a) : juce::Colour (0xffd8d8d8));
        g.fillRect (0.0f, y, (float) keyboardWidth - 1.0f, rowHeight - 0.5f);
    }

    for (int beat = 0; beat <= beatsShown; ++beat)
    {
        g.setColour (Palette::colour (beat % 4 == 0 ? Palette::fieldOutline : Palette::frameOutline));
        g.drawVerticalLine (keyboardWidth + (int) (beat * pixelsPerBeat), 0.0f, (float) getHeight());
    }

    if (project == nullptr)
        return;

    g.setColour (Palette::colour (Palette::accent));

    for (const auto& note : project->getTree().getChildWithName (Project::IDs::NOTES))
    {
        if ((int) note.getProperty (Project::IDs::c, 0) != activeTrack)
            continue;

        const int number = note.getProperty (Project::IDs::n, 60);

        if (number < lowestNote || number > highestNote)
            continue;

        const auto start = (float) (double) note.getProperty (Project::IDs::s, 0.0);
        const auto length = (float) (double) note.getProperty (Project::IDs::l, 0.25);
        g.fillRoundedRectangle (keyboardWidth + start * pixelsPerBeat,
                                (highestNote - number) * rowHeight,
                                juce::jmax (3.0f, length * pixelsPerBeat - 1.0f),
                                rowHeight - 1.0f,
                                2.0f);
    }
}

bool PianoRollComponent::loadMidiFile (const juce::File& file)
{
    juce::FileInputStream in (file);
    juce::MidiFile midi;

    if (!in.openedOk() || !midi.readFrom (in))
        return false;

    loadedFile = file;
    repaint();
    return true;
}

void PianoRollComponent::setPadDeckButtonState (bool visible)
{
    if (padDeckOn == visible)
        return;

    padDeckOn = visible;
    listeners.call ([visible] (Listener& l) { l.padDeckToggled (visible); });
    repaint();
}
