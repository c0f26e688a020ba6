/*
 * Prepares a stem clip for chopping: a display name, the audio file its path leads to, and sample
 * data of limited length. The functions share no state, and makeStemLabel relies on
 * stemPathFileName to cut the folders off.
 */
#include "ui/workspace/StemChopSource.h"

#include <cstring>
#include <limits>

juce::String stemPathFileName (const juce::String& path)
{
    const int cut = juce::jmax (path.lastIndexOfChar ('\\'), path.lastIndexOfChar ('/'));
    return cut >= 0 ? path.substring (cut + 1) : path;
}

juce::String makeStemLabel (const juce::String& clipName, const juce::String& path, const juce::String& trackName)
{
    auto label = clipName.trim();

    if (label.isEmpty() && path.isNotEmpty())
    {
        const auto fileName = stemPathFileName (path);
        const int dot = fileName.lastIndexOfChar ('.');
        // A dot at index 0 belongs to the name: "kick.v2.wav" gives "kick.v2", while ".wav" stays
        // whole.
        label = dot > 0 ? fileName.substring (0, dot) : fileName;
    }

    if (label.isEmpty())
        label = trackName.trim();

    if (label.isEmpty())
        return "Stem";

    // One extension goes at most, since the first match returns: the clip name "a.wav.mp3" becomes
    // "a.wav". The length test keeps a name that is nothing but an extension.
    for (const char* extension : { ".wav", ".mp3", ".flac", ".aiff", ".aif", ".ogg" })
        if (label.toLowerCase().endsWith (extension) && label.length() > (int) std::strlen (extension))
            return label.dropLastCharacters ((int) std::strlen (extension));

    return label;
}

juce::File resolveStemClipPath (const juce::String& path, const juce::File& projectFile)
{
    if (path.isEmpty())
        return {};

    if (juce::File::isAbsolutePath (path))
        return juce::File (path);

    const auto base = projectFile != juce::File() && !projectFile.isDirectory()
                          ? projectFile.getParentDirectory()
                          : juce::File::getCurrentWorkingDirectory();
    return base.getChildFile (path.replaceCharacter ('\\', '/'));
}

hxv::PadSampleData wrapAsPadSample (std::shared_ptr<const juce::AudioBuffer<float>> buffer, double rate)
{
    constexpr double maxPadSampleSeconds = 120.0;

    if (buffer == nullptr || buffer->getNumSamples() < 1)
        return {};

    // At 44100 Hz this is 5,292,000 samples. The minimum is taken in double, so a huge rate can't
    // overflow the cast to int.
    const auto limit = (int) juce::jmin ((double) std::numeric_limits<int>::max(), maxPadSampleSeconds * rate);

    if (buffer->getNumSamples() <= limit)
        return buffer;

    auto cut = std::make_shared<juce::AudioBuffer<float>> (buffer->getNumChannels(), limit);

    for (int ch = 0; ch < buffer->getNumChannels(); ++ch)
        cut->copyFrom (ch, 0, *buffer, ch, 0, limit);

    return cut;
}
