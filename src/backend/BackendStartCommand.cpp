#include "backend/BackendStartCommand.h"

#include "backend/PythonManager.h"

juce::String quotedForShell (const juce::String& path)
{
    return "'" + path.replace ("'", "'\\''") + "'";
}

juce::String manualBackendStartCommand (const juce::File& executableFolder, int serverPort, int replyPort)
{
    const auto script = PythonManager::findMainScript (executableFolder);
    juce::String command;

    if (script.isNotEmpty())
    {
        command = "python3 " + quotedForShell (script) + " --server";
    }
    else
    {
        // An installed application has the package beside it but no script: the module runs from
        // the folder that holds it, as the launcher runs it.
        const auto root = PythonManager::findBackendRoot (executableFolder);

        if (root == juce::File())
            return {};

        command = "cd " + quotedForShell (root.getFullPathName()) + " && python3 -m harmoback.server --server";
    }

    if (serverPort != 9000)
        command << " --port " << serverPort;

    if (replyPort != 9001)
        command << " --reply-port " << replyPort;

    return command;
}
