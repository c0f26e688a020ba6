/*
 * Examines one plug-in file and writes its descriptions as XML, returning 0 when written, even if
 * none were found, 2 for bad arguments and 3 when writing fails.
 */
#include "instruments/Vst3ScanChild.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace hxv
{
int runVst3ScanChild (const juce::StringArray& arguments)
{
    if (arguments.size() < 3 || ! arguments[0].equalsIgnoreCase ("VST3"))
        return 2;

    // Declared first so that JUCE outlives the format.
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, arguments[1]);

    juce::XmlElement result ("SCANRESULT");

    for (auto* description : found)
        result.addChildElement (description->createXml().release());

    const juce::File output (arguments[2]);
    return output.replaceWithText (result.toString()) ? 0 : 3;
}
} // namespace hxv
