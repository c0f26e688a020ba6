/*
 * Checks the folder and opens the file before the loop, skipping the benchmark if either fails,
 * then pulls blocks from the engine and writes each one out as it comes. The squares are summed
 * along the way for the level reported at the end.
 */
#include "LiveRenderFile.h"

namespace bench
{
void writeLiveRender (benchmark::State& state, hxv::AudioEngine& engine, int blocks, const juce::String& name,
                      const std::function<void (int)>& beforeBlock)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("ORVANE_BENCH_RENDER_DIR", {});
    if (folder.isEmpty() || ! juce::File::isAbsolutePath (folder))
    {
        state.SkipWithError ("set ORVANE_BENCH_RENDER_DIR to an absolute folder to write the render");
        return;
    }

    const auto file = juce::File (folder).getChildFile (name + ".f32");
    // The parent is taken from the file, not the folder, so a name with a subfolder in it works
    // too.
    file.getParentDirectory().createDirectory();
    // FileOutputStream appends to an existing file, so an earlier render would otherwise stay in
    // front of this one.
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk())
    {
        state.SkipWithError ("the render file could not be written");
        return;
    }

    constexpr int block = 512;
    juce::AudioBuffer<float> buffer (2, block);
    double sumOfSquares = 0.0;
    for (auto _ : state)
    {
        for (int b = 0; b < blocks; ++b)
        {
            if (beforeBlock)
                beforeBlock (b);
            juce::AudioSourceChannelInfo info (&buffer, 0, block);
            engine.getNextAudioBlock (info);
            for (int c = 0; c < 2; ++c)
            {
                // 512 floats are 2048 bytes per channel, so a block takes 4096 bytes.
                out.write (buffer.getReadPointer (c), sizeof (float) * (size_t) block);
                for (int i = 0; i < block; ++i)
                    sumOfSquares += (double) buffer.getSample (c, i) * buffer.getSample (c, i);
            }
        }
    }
    out.flush();
    // A render of silence compares equal to any other silence: show that it sounded.
    state.counters["rms"] = std::sqrt (sumOfSquares / (2.0 * block * juce::jmax (1, blocks)));
}
} // namespace bench
