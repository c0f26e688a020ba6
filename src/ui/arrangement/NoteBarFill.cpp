#include "ui/arrangement/NoteBarFill.h"

namespace UI
{
void NoteBarFill::begin (juce::Graphics& g) noexcept
{
    target = &g;
    // Under a scale, bars apart here may meet on the display: each is filled as it comes.
    oneByOne = g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f;
    waiting.clear();
    waitingCount = 0;
    ++run;
}

bool NoteBarFill::meetsWaiting (juce::Rectangle<int> area) const noexcept
{
    if (waitingCount == 0)
        return false;

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        const int i = y - rowBase;

        if (i < 0 || i >= (int) rows.size() || rows[(size_t) i].run != run)
            continue;

        const auto& row = rows[(size_t) i];

        if (area.getX() < row.right && row.left < area.getRight())
            return true;
    }

    return false;
}

void NoteBarFill::markWaiting (juce::Rectangle<int> area)
{
    if (rows.empty() || waitingCount == 0)
    {
        // Rows are placed from the first bar of a run with room above, as bars of a run share a lane.
        if (rows.size() < 256)
            rows.resize (256);

        rowBase = area.getY() - (int) rows.size() / 2;
    }

    if (area.getY() < rowBase || area.getBottom() > rowBase + (int) rows.size())
    {
        // Outside the rows: make room, keeping the rows already marked.
        const int newBase = juce::jmin (rowBase, area.getY());
        const int newEnd = juce::jmax (rowBase + (int) rows.size(), area.getBottom());
        std::vector<Row> grown ((size_t) (newEnd - newBase));
        std::copy (rows.begin(), rows.end(), grown.begin() + (rowBase - newBase));
        rows.swap (grown);
        rowBase = newBase;
    }

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        auto& row = rows[(size_t) (y - rowBase)];

        if (row.run != run)
            row = { area.getX(), area.getRight(), run };
        else
            row = { juce::jmin (row.left, area.getX()), juce::jmax (row.right, area.getRight()), run };
    }
}

void NoteBarFill::fillWaiting()
{
    if (waitingCount == 0)
        return;

    target->fillPath (waiting);
    waiting.clear();
    waitingCount = 0;
    ++run;
}

void NoteBarFill::addMeetingWaiting (juce::Rectangle<float> bar)
{
    jassert (target != nullptr);

    if (oneByOne)
    {
        if (bar.getWidth() < roundedWidth)
            target->fillRect (bar);
        else
            target->fillRoundedRectangle (bar, cornerSize);

        return;
    }

    // The pixels a bar's fill can touch, with one more all round in case the origin is not on a
    // whole pixel.
    const auto area = bar.getSmallestIntegerContainer().expanded (1);

    if (meetsWaiting (area) || waitingCount == maximumWaiting)
        fillWaiting();

    if (bar.getWidth() < roundedWidth)
    {
        // Shares no pixel with what waits, so it may go first.
        target->fillRect (bar);
        return;
    }

    markWaiting (area);
    waiting.addRoundedRectangle (bar, cornerSize);
    ++waitingCount;
}

void NoteBarFill::finish()
{
    if (target != nullptr)
        fillWaiting();

    target = nullptr;
}
} // namespace UI
