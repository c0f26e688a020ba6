#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace UI
{
/**
    Fills a run of note bars in one colour, with the pixels filling each in turn would give: bars
    narrower than roundedFrom as plain rectangles, the others rounded by cornerSize. Rounded bars
    that share no pixel with each other go into one path and one fill instead of a fill each; a bar
    that meets one waiting to be filled fills those waiting first, so every pixel is blended in the
    order the bars came. Under a scale each bar is filled on its own. Keep one between paints for its storage; message thread only.
*/
class NoteBarFill
{
public:
    NoteBarFill (float cornerSizeToUse, float roundedFrom) noexcept : cornerSize (cornerSizeToUse), roundedWidth (roundedFrom) {}

    /** Starts a run of bars drawn into g in its current colour. */
    void begin (juce::Graphics& g) noexcept;
    void add (juce::Rectangle<float> bar)
    {
        // Most bars of a zoomed-out song: narrow, with nothing waiting to meet.
        if (waitingCount == 0 && bar.getWidth() < roundedWidth && ! oneByOne)
            target->fillRect (bar);
        else
            addMeetingWaiting (bar);
    }

    /** Fills what is waiting; call before g's colour or state changes. */
    void finish();

private:
    void addMeetingWaiting (juce::Rectangle<float> bar);
    bool meetsWaiting (juce::Rectangle<int> area) const noexcept;
    void markWaiting (juce::Rectangle<int> area);
    void fillWaiting();

    // The pixel columns the waiting bars reach on each row, as [left, right), from rowBase down.
    struct Row
    {
        int left = 0, right = 0;
        juce::uint32 run = 0;
    };

    // A path's fill sorts each line's edges as they come, so many bars on a row in one fill cost
    // more than they save.
    static constexpr int maximumWaiting = 8;

    juce::Graphics* target = nullptr;
    float cornerSize, roundedWidth;
    juce::Path waiting;
    int waitingCount = 0;
    bool oneByOne = false;
    std::vector<Row> rows;
    int rowBase = 0;
    juce::uint32 run = 0; // rows from another run, or filled since, are stale
};
} // namespace UI
