#include "main/MainComponentTestSupport.h"

#include "support/FakeOscPeer.h"

namespace testsupport
{
BackendLink::Settings offlineBackend (const juce::File& folder)
{
    BackendLink::Settings settings;
    settings.receivePort = freeUdpPort();
    settings.sendPort = freeUdpPort();
    settings.launcher.executableFolder = folder;
    settings.launcher.port = settings.sendPort;
    settings.pythonPath = folder.getChildFile ("no-python-here").getFullPathName();
    return settings;
}

BackendLink::Settings standInBackend (const juce::File& folder, int oscPort, int replyPort)
{
    auto settings = offlineBackend (folder);
    settings.receivePort = replyPort;
    settings.sendPort = oscPort;
    settings.launcher.port = oscPort;
    return settings;
}
} // namespace testsupport
