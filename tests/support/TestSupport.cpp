/*
 * Shared helpers for tests: waiting on the message loop, writing and reading fixture files,
 * finding buttons, making mouse events, and scoped changes to HOME and temporary folders. Waiting
 * here means dispatching messages, so asynchronous work on the message thread goes on while a test
 * waits. The two scoped classes undo their effect in their destructors.
 */
#include "support/TestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdlib>
#include <string>

namespace testsupport
{
bool runUntil (const std::function<bool()>& condition, int timeoutMs)
{
    auto* mm = juce::MessageManager::getInstance();
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    // The condition is tested before any message is dispatched, so one that already holds returns
    // at once. At the deadline it is tested a last time, which counts work finished in the final
    // slice.
    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return condition();

        // Short slices keep the condition checked about every 5 ms; a plain sleep would block the
        // very callbacks it may depend on.
        mm->runDispatchLoopUntil (5);
    }

    return true;
}

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

juce::File testOutputFolder()
{
    juce::File folder (ORVANE_TEST_OUTPUT_DIR);
    folder.createDirectory();
    return folder;
}

void writeMpcProgram (const juce::File& file, const juce::String& type, const juce::String& name)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("<?xml version=\"1.0\"?>\n<MPCVObject><Program type=\"" + type + "\"><ProgramName>" + name
                          + "</ProgramName><Instruments><Instrument><LowNote>36</LowNote><HighNote>72</HighNote>"
                            "<Layers><Layer><SampleName>" + name + "</SampleName><RootNote>60</RootNote></Layer>"
                            "</Layers></Instrument></Instruments></Program></MPCVObject>\n");
}

juce::File writeSnapshot (juce::Component& component, const juce::String& name)
{
    auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    auto file = testOutputFolder().getChildFile (juce::File::createLegalFileName (name) + ".png");
    // FileOutputStream opens an existing file at its end, so an older picture would otherwise stay
    // in front of the new one.
    file.deleteFile();

    juce::FileOutputStream out (file);
    if (out.openedOk())
    {
        juce::PNGImageFormat png;
        png.writeImageToStream (image, out);
    }

    // The path is returned even when nothing could be written.
    return file;
}

juce::Button* findButtonByText (juce::Component& root, const juce::String& text)
{
    for (auto* child : root.getChildren())
    {
        // The text must match exactly, and a child is tested before its own children. The root
        // itself is never tested.
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return button;

        if (auto* found = findButtonByText (*child, text))
            return found;
    }

    return nullptr;
}

ScopedHome::ScopedHome (const juce::File& home)
{
    if (const char* old = ::getenv ("HOME"))
    {
        // Copied before setenv replaces the value. hadHome lets the destructor remove a HOME that
        // was not set before, rather than leave it empty.
        previous = old;
        hadHome = true;
    }

    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
}

ScopedHome::~ScopedHome()
{
    if (hadHome)
        ::setenv ("HOME", previous.toRawUTF8(), 1);
    else
        ::unsetenv ("HOME");
}

TempFolder::TempFolder()
{
    // mkdtemp, not a "nonexistent" name: two processes could both pick the same free name.
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("orvane-tmp-XXXXXX")
                       .getFullPathName()
                       .toStdString();
    // mkdtemp creates the folder and replaces the X's inside the buffer, so pattern holds the real
    // name only after the call.
    if (::mkdtemp (pattern.data()) != nullptr)
        folder = juce::File (juce::String (pattern));
    else
        jassertfalse;
}

TempFolder::~TempFolder()
{
    folder.deleteRecursively();
}

juce::MouseEvent mouseEventFor (juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods,
                                juce::Point<float> downAt, int clicks)
{
    const auto now = juce::Time::getCurrentTime();
    // The target is both the event's component and its originator, and the press and the event
    // share one time. The closing false marks the mouse as not dragged, even when downAt differs
    // from at.
    return { juce::Desktop::getInstance().getMainMouseSource(), at, mods, juce::MouseInputSource::defaultPressure,
             0.0f, 0.0f, 0.0f, 0.0f, &target, &target, now, downAt, now, clicks, false };
}

bool writeMidiFile (const juce::File& file, std::initializer_list<const juce::MidiMessageSequence*> tracks,
                    int ticksPerQuarterNote)
{
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (ticksPerQuarterNote);

    for (const auto* track : tracks)
        midi.addTrack (*track);

    // Removed first because the stream would append to an existing file, leaving the old MIDI data
    // at the front.
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && midi.writeTo (out);
}
juce::StringArray keysOf (const juce::var& object)
{
    juce::StringArray keys;

    // A var that holds no object gives a null pointer here, and the list stays empty.
    if (auto* o = object.getDynamicObject())
        for (const auto& p : o->getProperties())
            keys.add (p.name.toString());

    return keys;
}

juce::AudioBuffer<float> readAudioFile (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    // No registered format could open the file, or it holds no samples.
    if (reader == nullptr || reader->lengthInSamples <= 0)
        return {};

    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    // With both flags true, the buffer's channels are filled from the reader's, and integer
    // samples are converted to float.
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    return buffer;
}
} // namespace testsupport
