#include "backend/BackendStartCommand.h"

#include "backend/PythonManager.h"

juce::String quotedForShell (const juce::String& path)
{
    return "'" + path.replace ("'", "'\\''") + "'";
}

juce::String manualBackendStartCommand (const juce::File& executableFolder, int serverPort, int replyPort)
{
    const auto script = PythonManager::findMainScript (executableFolder);

    if (script.isEmpty())
        return {};

    auto command = "python3 " + quotedForShell (script) + " --server";

    if (serverPort != 9000)
        command << " --port " << serverPort;

    if (replyPort != 9001)
        command << " --reply-port " << replyPort;

    return command;
}
