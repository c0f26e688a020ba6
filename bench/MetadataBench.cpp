// Looking up a MIDI file's generation in a backend output folder's metadata file of about 1 MB:
// cold (the file changed, so it is parsed and indexed again) against warm (a map hit).

#include "main/common/ProjectMetadata.h"

#include <benchmark/benchmark.h>

namespace
{
// A temporary folder with a MIDI file and the metadata that mentions it, deleted again when the
// benchmark function returns.
struct MetadataFolder
{
    MetadataFolder()
    {
        folder.createDirectory();
        midi.replaceWithText ("MThd");

        juce::String text = "{\"history\": [";

        // The text's length ends the loop, not a number of entries, so the size holds if the
        // entry's wording changes.
        for (int i = 0; text.length() < 1000000; ++i)
            text << (i > 0 ? ", " : "") << "{\"prompt\": \"song number " << i
                 << " with a long enough prompt to look like a real one\", \"parsed\": {\"genre\": \"trap\", \"bpm\": 140},"
                 << " \"outputs\": {\"midi\": \"/out/take_" << i << ".mid\", \"audio\": \"/out/take_" << i << ".wav\"}}";

        // Only this last entry names song.mid, the file looked up; the history lists take_0.mid
        // and onwards.
        text << "], \"current\": {\"prompt\": \"current\", \"outputs\": {\"midi\": \"/out/song.mid\"}}}";
        metadata.replaceWithText (text);
    }

    ~MetadataFolder() { folder.deleteRecursively(); }

    // Has to stay the first member, because the two files below are initialised from it.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("orvane-metadata-bench", {}, false);
    juce::File midi = folder.getChildFile ("song.mid");
    juce::File metadata = folder.getChildFile ("project_metadata.json");
};

void metadataLookupCold (benchmark::State& state)
{
    MetadataFolder files;
    auto stamp = juce::Time::getCurrentTime();

    for (auto _ : state)
    {
        state.PauseTiming();
        // Each pass moves the time on by a whole second, so the file looks changed even where
        // times are stored in seconds. The timer is paused, leaving only the lookup measured.
        stamp = stamp + juce::RelativeTime::seconds (1);
        files.metadata.setLastModificationTime (stamp);
        state.ResumeTiming();
        benchmark::DoNotOptimize (readProjectMetadataEntry (files.midi));
    }
}

void metadataLookupWarm (benchmark::State& state)
{
    MetadataFolder files;
    // This first lookup does the parsing, so the loop meets an entry already indexed.
    readProjectMetadataEntry (files.midi);

    for (auto _ : state)
        benchmark::DoNotOptimize (readProjectMetadataEntry (files.midi));
}
} // namespace

BENCHMARK (metadataLookupCold)->Unit (benchmark::kMillisecond);
BENCHMARK (metadataLookupWarm)->Unit (benchmark::kMicrosecond);
