/*
 * Writes texts to numbered files in a temporary folder, has one python3 process load them with an
 * inline script, and sorts its output lines into dumps and an error. The folder object lives until
 * the function returns, so the files exist for as long as the child reads them.
 */
#include "util/PythonJson.h"

#include "support/TestSupport.h"

namespace testjson
{
namespace
{
// Reads each file as UTF-8 bytes so invalid UTF-8 also fails; constants like NaN are refused.
constexpr const char* script =
    "import json, sys\n"
    "def refuse(name):\n"
    "    raise ValueError('non-standard constant ' + name)\n"
    "for path in sys.argv[1:]:\n"
    "    try:\n"
    "        data = open(path, 'rb').read().decode('utf-8')\n"
    "        value = json.loads(data, parse_constant=refuse)\n"
    "    except Exception as e:\n"
    "        print('FAIL ' + path + ': ' + str(e))\n"
    "        sys.exit(1)\n"
    "    print(json.dumps(value, ensure_ascii=True, separators=(', ', ': ')))\n";
} // namespace

PythonReadBack readWithPython (const juce::StringArray& texts)
{
    PythonReadBack result;
    testsupport::TempFolder folder;

    // After -c, sys.argv[0] is "-c" itself, so argv[1:] in the script holds just the paths added
    // below.
    juce::StringArray args { "python3", "-c", script };

    for (int i = 0; i < texts.size(); ++i)
    {
        auto file = folder.getChildFile ("doc" + juce::String (i) + ".json");
        file.replaceWithText (texts[i], false, false, nullptr);
        args.add (file.getFullPathName());
    }

    juce::ChildProcess python;

    if (! python.start (args, juce::ChildProcess::wantStdOut))
        return result;

    // Drained before the wait: a child blocked on a full pipe would not finish.
    auto output = python.readAllProcessOutput();
    python.waitForProcessToFinish (30000);
    auto exitCode = python.getExitCode();

    // 127 from a shell, 255 from JUCE's child when exec itself failed: no python3 here
    if (exitCode == 127 || (exitCode == 255 && output.isEmpty()))
        return result;

    result.available = true;
    result.ok = (exitCode == 0);

    if (! result.ok)
        result.error = "python3 exited with code " + juce::String (exitCode);

    juce::StringArray lines;
    lines.addLines (output);
    lines.removeEmptyStrings();

    for (auto& line : lines)
    {
        // A dump is one line of JSON and cannot begin with FAIL. This message replaces the
        // exit-code one, and dumps of texts before the failing one are kept.
        if (line.startsWith ("FAIL "))
            result.error = line;
        else
            result.dumps.add (line);
    }

    return result;
}
} // namespace testjson
