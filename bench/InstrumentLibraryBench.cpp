#include "app/AppLookAndFeel.h"
#include "ui/library/InstrumentBrowserPanel.h"
#include "FrameTimes.h"
#include "WindowServerWait.h"
#include "KeyToPaintedFrame.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

// The instrument library with 50,000 entries (40,000 drums, 10,000 keys) in a real 860 x 640
// window, as its tool window shows it. A search frame is one keystroke in the search field to the
// repainted list: the key reaches the field, the field's change message runs the search and the
// window paints. The typing case types "kick 808" and then clears it again with Backspace, back to
// the full drums tab; the scroll case turns the wheel over the 40,000 drums, and the repaint case
// paints the whole window. Reports mean, p99 and max frame time and the frames over budget (50 ms
// for a keystroke, 16 ms for a frame). The key-to-painted case types the same keys through the
// display (XTest, into the field a click gave the keyboard) and times each from the key's press to
// the frame the window then paints by itself, through the framework's repaint, after the search.
// Run under a display: xvfb-run -a -s "-screen 0 1920x1080x24" build/orvane_bench --benchmark_filter=InstrumentLibrary
namespace
{
using Host = bench::PaintCountingHost;

juce::String scanResult (int drums, int keys)
{
    static const char* kinds[] = { "Kick", "Snare", "Hihat Closed", "Hihat Open", "Clap", "Tom", "Rim", "Crash", "Ride", "Shaker" };
    static const char* flavours[] = { "808", "909", "Dusty", "Vinyl", "Tape", "Crisp", "Deep", "Lofi" };
    juce::MemoryOutputStream json;
    json << "{\"count\": " << (drums + keys) << ", \"sources\": {\"/lib\": 1}, \"instruments\": {";

    const auto category = [&json] (const char* name, int count, int seed)
    {
        json << "\"" << name << "\": [";
        for (int i = 0; i < count; ++i)
        {
            const int n = i + seed;
            const juce::String title = juce::String (kinds[n % 10]) + " " + flavours[(n / 10) % 8] + " " + juce::String (n);
            json << (i > 0 ? ", " : "") << "{\"id\": \"s" << n << "\", \"display_name\": \"" << title << "\", \"name\": \""
                 << title.toLowerCase().replaceCharacter (' ', '_') << "\", \"file_name\": \"" << title << ".wav\", "
                 << "\"absolute_path\": \"/lib/" << name << "/" << title << ".wav\", \"category\": \"" << name
                 << "\", \"subcategory\": \"" << kinds[n % 10] << "\", \"bpm\": " << (80 + n % 80)
                 << ", \"duration_ms\": " << (200 + n % 3000) << ", \"tags\": [\"" << flavours[(n / 10) % 8]
                 << "\", \"one-shot\"], \"genre_hints\": [\"" << (n % 2 == 0 ? "trap" : "lofi") << "\"]}";
        }
        json << "]";
    };

    category ("drums", drums, 0);
    json << ", ";
    category ("keys", keys, drums);
    json << "}}";
    return json.toString();
}

struct LibraryWindow
{
    LibraryWindow()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        panel.setBounds (0, 0, 860, 640);
        panel.applyScanResult (scanResult (40000, 10000));

        auto& field = panel.getSearchField();
        field.onTextChange = [this, search = field.onTextChange]
        {
            search();
            ++searches;
            paintsAtSearch = host.paints;
        };

        host.setOpaque (true);
        host.setBounds (0, 0, 860, 640);
        host.addAndMakeVisible (panel);
        peer = bench::showOnDesktop (host);
        settle();
        peer->performAnyPendingRepaintsNow();
    }

    ~LibraryWindow()
    {
        host.removeFromDesktop();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil (2); }

    /** Paints what is pending; should the server still hold the last image, the window defers
        its paint and the wait is not counted. Returns the busy time. */
    std::chrono::steady_clock::duration paintNow (int paintsBefore)
    {
        auto start = std::chrono::steady_clock::now();
        peer->performAnyPendingRepaintsNow();
        auto busy = std::chrono::steady_clock::now() - start;

        for (int tries = 0; host.paints == paintsBefore && tries < 50; ++tries)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            start = std::chrono::steady_clock::now();
            peer->performAnyPendingRepaintsNow();
            busy += std::chrono::steady_clock::now() - start;
        }
        return busy;
    }

    /** One keystroke to the repainted list. The field's change message comes from the message loop,
        as it does when a user types; the loop is run until it has come. */
    double keystroke (const juce::KeyPress& key)
    {
        settle();
        bench::waitForServerToTakeLastFrame (*peer);
        const int searchesBefore = searches, paintsBefore = host.paints;
        const auto start = std::chrono::steady_clock::now();
        panel.getSearchField().keyPressed (key);
        for (int i = 0; i < 600000 && searches == searchesBefore; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        const auto searched = std::chrono::steady_clock::now() - start;
        return std::chrono::duration<double, std::milli> (searched + paintNow (paintsBefore)).count();
    }

    double wheel (bool forward)
    {
        settle();
        bench::waitForServerToTakeLastFrame (*peer);
        juce::MouseWheelDetails details {};
        details.deltaY = (forward ? -1.0f : 1.0f) * 0.22f; // about one notch
        const int paintsBefore = host.paints;
        const auto at = host.getLocalPoint (&panel.getInstrumentList(), panel.getInstrumentList().getLocalBounds().getCentre());
        const auto start = std::chrono::steady_clock::now();
        peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, at.toFloat(), juce::Time::currentTimeMillis(),
                                details);
        const auto handled = std::chrono::steady_clock::now() - start;
        return std::chrono::duration<double, std::milli> (handled + paintNow (paintsBefore)).count();
    }

    double repaint()
    {
        settle();
        bench::waitForServerToTakeLastFrame (*peer);
        const int paintsBefore = host.paints;
        host.repaint();
        return std::chrono::duration<double, std::milli> (paintNow (paintsBefore)).count();
    }

    AppLookAndFeel lookAndFeel;
    InstrumentBrowserPanel panel { nullptr };
    Host host;
    juce::ComponentPeer* peer = nullptr;
    int searches = 0, paintsAtSearch = 0;
};

void report (benchmark::State& state, const std::vector<double>& frames, double budgetMs)
{
    if (frames.empty())
        return;
    bench::reportFrameTimes (state, frames, budgetMs, "over_budget");
    state.counters["max_ms"] = *std::max_element (frames.begin(), frames.end());
    state.counters["frames"] = (double) frames.size();
}

// Each pass types "kick 808" into the empty field and takes it out again with Backspace.
void InstrumentLibraryTypeAndClearSearch (benchmark::State& state)
{
    LibraryWindow window;
    const juce::String typed ("kick 808");
    std::vector<double> frames, firstLetters, clears;
    int n = 0;

    for (auto _ : state)
    {
        const int step = n++ % (2 * typed.length());
        const auto key = step < typed.length() ? juce::KeyPress (typed[step], {}, typed[step])
                                               : juce::KeyPress (juce::KeyPress::backspaceKey);
        const auto ms = window.keystroke (key);
        frames.push_back (ms);
        if (step == 0)
            firstLetters.push_back (ms);
        if (step == 2 * typed.length() - 1)
            clears.push_back (ms);
        state.SetIterationTime (ms / 1000.0);
    }

    report (state, frames, 50.0);
    if (! firstLetters.empty())
        state.counters["first_letter_ms"] = *std::max_element (firstLetters.begin(), firstLetters.end());
    if (! clears.empty())
        state.counters["clear_ms"] = *std::max_element (clears.begin(), clears.end());
    state.counters["rows_shown"] = window.panel.getInstrumentList().getNumItems();
}
BENCHMARK (InstrumentLibraryTypeAndClearSearch)->Iterations (16)->UseManualTime()->Unit (benchmark::kMillisecond);

// The same keys as a hand types them, each timed to the frame that shows its search's rows.
void InstrumentLibraryKeyToPaintedFrame (benchmark::State& state)
{
    LibraryWindow window;
    const auto frames = bench::keysToPaintedFrames (state, "kick 808", window.panel.getSearchField(), *window.peer,
                                                    window.searches, window.paintsAtSearch, window.host);

    report (state, frames, 50.0);
    state.counters["rows_shown"] = window.panel.getInstrumentList().getNumItems();
}
BENCHMARK (InstrumentLibraryKeyToPaintedFrame)->Iterations (32)->UseManualTime()->Unit (benchmark::kMillisecond);

// Eight notches down, eight back, over the 40,000 drums.
void InstrumentLibraryScrollFrame (benchmark::State& state)
{
    LibraryWindow window;
    std::vector<double> frames;
    int n = 0;

    for (auto _ : state)
    {
        const auto ms = window.wheel ((n++ / 8) % 2 == 0);
        frames.push_back (ms);
        state.SetIterationTime (ms / 1000.0);
    }

    report (state, frames, 16.0);
}
BENCHMARK (InstrumentLibraryScrollFrame)->Iterations (200)->UseManualTime()->Unit (benchmark::kMillisecond);

void InstrumentLibraryRepaintFrame (benchmark::State& state)
{
    LibraryWindow window;
    std::vector<double> frames;

    for (auto _ : state)
    {
        const auto ms = window.repaint();
        frames.push_back (ms);
        state.SetIterationTime (ms / 1000.0);
    }

    report (state, frames, 16.0);
}
BENCHMARK (InstrumentLibraryRepaintFrame)->Iterations (200)->UseManualTime()->Unit (benchmark::kMillisecond);
} // namespace
