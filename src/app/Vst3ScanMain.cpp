// The helper that examines one plug-in file for the VST3 scan, in a process of its own so that a
// plug-in that crashes while it loads takes only this process down.
#include "instruments/Vst3ScanChild.h"

int main (int argc, char* argv[])
{
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    return hxv::runVst3ScanChild (arguments);
}
