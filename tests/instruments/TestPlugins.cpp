/*
 * Finds the two test bundles from paths set at build time and copies them for tests that need a
 * plug-in folder.
 */
#include "TestPlugins.h"

namespace instrumenttest
{
juce::File testSynthBundle() { return juce::File (ORVANE_TEST_SYNTH_MODULE_DIR).getParentDirectory().getParentDirectory(); }

juce::File crashingBundle() { return juce::File (ORVANE_CRASHING_VST3); }

bool copyTestPluginsInto (const juce::File& folder)
{
    folder.createDirectory();
    // The second copy is skipped when the first fails.
    return testSynthBundle().copyDirectoryTo (folder.getChildFile (testSynthBundle().getFileName()))
           && crashingBundle().copyDirectoryTo (folder.getChildFile (crashingBundle().getFileName()));
}
} // namespace instrumenttest
