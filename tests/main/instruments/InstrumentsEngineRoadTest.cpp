#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>

// What a track plays reaches the engine from the project tree only: a panel or an area that loaded
// an instrument into a slot itself would play what no saved copy holds. The calls that set a
// track's sound are allowed in the roads that load what the tree names, and nowhere else.
namespace
{
/** The function a line of a source file is in: the name before the parenthesis of the last
    definition that starts at the line's left edge. */
std::string definitionName (const std::string& line)
{
    static const std::regex definition (R"(^[A-Za-z][^;]*?([A-Za-z_][A-Za-z_0-9]*)\s*\()");
    std::smatch match;
    return std::regex_search (line, match, definition) ? match[1].str() : std::string();
}

struct Call
{
    juce::String file, function;
    int line = 0;
    juce::String text;
};

/** The lines of src/main and src/ui that match `call` and not `exception`. */
std::vector<Call> callsMatching (const juce::File& root, const std::regex& call, const std::regex& exception)
{
    std::vector<Call> calls;

    for (const auto* folder : { "src/main", "src/ui" })
    {
        for (const auto& file : root.getChildFile (folder).findChildFiles (juce::File::findFiles, true, "*.cpp;*.h"))
        {
            juce::StringArray lines;
            lines.addLines (file.loadFileAsString());
            std::string function;

            for (int i = 0; i < lines.size(); ++i)
            {
                const auto line = lines[i].toStdString();

                if (! line.empty() && ! std::isspace ((unsigned char) line[0]))
                    if (const auto name = definitionName (line); ! name.empty())
                        function = name;

                if (std::regex_search (line, call) && ! std::regex_search (line, exception))
                    calls.push_back ({ file.getRelativePathFrom (root).replaceCharacter ('\\', '/'),
                                       function, i + 1, lines[i].trim() });
            }
        }
    }

    return calls;
}

std::vector<Call> soundSettingCalls (const juce::File& root)
{
    // The engine's (or its slot's) loads of a track's instrument and plug-in state; the project's own
    // setTrackPluginState writes the tree and is no such call.
    static const std::regex call (
        R"((\.|->)\s*(assignInstrument|assignSoundFontProgram|installTrackSfzInstrument|installTrackSoundFont|installSoundFontPlayer|loadSoundFontFile|loadSfzFile|installSfzInstrument|loadSampleFile|setTrackPluginState|loadSoundFontFileIntoSlot)\s*\()");
    static const std::regex projectCall (
        R"((project|getProjectState\s*\(\s*\)|project\s*\(\s*\))\s*\.\s*getInstruments\s*\(\s*\)\s*\.\s*setTrackPluginState)");
    return callsMatching (root, call, projectCall);
}

/** The places not in `roads` (file to the functions allowed in it). */
juce::StringArray callsOutside (const std::vector<Call>& calls, const std::map<juce::String, std::set<juce::String>>& roads)
{
    juce::StringArray elsewhere;

    for (const auto& c : calls)
    {
        const auto road = roads.find (c.file);

        if (road == roads.end() || road->second.count (c.function) == 0)
            elsewhere.add (c.file + ":" + juce::String (c.line) + " (" + c.function + "): " + c.text);
    }

    return elsewhere;
}
} // namespace

TEST (InstrumentsEngineRoad, OnlyTheRoadsFromTheTreeSetATracksSoundInTheEngine)
{
    const auto root = juce::File (ORVANE_TEST_SOURCE_DIR).getParentDirectory();
    ASSERT_TRUE (root.getChildFile ("src/main/instruments/InstrumentsAreaTracks.cpp").existsAsFile()) << root.getFullPathName();

    // Each road loads what the project tree names, and nothing else.
    const std::map<juce::String, std::set<juce::String>> roads {
        // A loaded project's tracks, and the file loads that sync hands to a worker.
        { "src/main/common/TrackEngineSync.cpp", { "loadTrackInstrumentFile", "syncMidiTracksToEngine" } },
        // The instruments area's one road: a pick, an undo or redo, an automatic choice or the
        // follower's change of a track's instrument, and the reads it starts on the load worker.
        { "src/main/instruments/InstrumentsAreaTracks.cpp",
          { "followTrackInstrument", "startLibraryInstrumentLoad", "startSampleLoad" } },
        // A pad track's slot in pad mode, as the pads road gives it the kit the tree names.
        { "src/main/instruments/InstrumentsAreaPadDeck.cpp", { "followPadKit", "followStoredPads" } },
    };

    const auto elsewhere = callsOutside (soundSettingCalls (root), roads);
    EXPECT_TRUE (elsewhere.isEmpty()) << "a track's sound set beside the tree:\n" << elsewhere.joinIntoString ("\n");
}

// An audio track's mix and its clips' gains and looplets reach the audio-track engine from the tree
// only, through the project follower's sync: a control that also set them itself would play a value
// that undo, redo and a reopen do not give back.
TEST (InstrumentsEngineRoad, OnlyTheAudioTrackSyncSetsAnAudioTracksMixInTheEngine)
{
    const auto root = juce::File (ORVANE_TEST_SOURCE_DIR).getParentDirectory();
    ASSERT_TRUE (root.getChildFile ("src/main/common/AudioTrackSync.cpp").existsAsFile()) << root.getFullPathName();

    // The audio-track engine's own setters, and those it shares a name with the project's, called on
    // the engine (the project's write the tree).
    static const std::regex call (
        R"((\.|->)\s*(setTrackGain|setTrackInputTrimDb|setTrackGainTrimDb|setTrackPhaseInvert|setTrackHpfMode|setTrackHighPassHz|setTrackLowPassHz|setMuteSoloList|updateClip|setClipGainDb|setClipGainDbAt|applyTrackState)\s*\()"
        R"(|(getAudioTrackEngine\s*\(\s*\)|\btracks)\s*(\.|->)\s*setTrack(Pan|Mute|Solo|Send|Volume)\s*\()");
    static const std::regex none ("$^");

    const std::map<juce::String, std::set<juce::String>> roads {
        // The project follower's (and a load's) sync of every audio track from the tree.
        { "src/main/common/AudioTrackSync.cpp", { "syncAudioTracksToEngine" } },
        // Playback, not sound: an audition solos its stem while it runs and gives every track its
        // solo and mute back when it ends.
        { "src/ui/workspace/VisualizationPanelStemAudition.cpp", { "startStemAudition", "stopStemAudition" } },
    };

    const auto calls = callsMatching (root, call, none);
    ASSERT_FALSE (calls.empty()) << "the scan finds the sync itself";
    const auto elsewhere = callsOutside (calls, roads);
    EXPECT_TRUE (elsewhere.isEmpty()) << "an audio track's mix set beside the tree:\n" << elsewhere.joinIntoString ("\n");
}
