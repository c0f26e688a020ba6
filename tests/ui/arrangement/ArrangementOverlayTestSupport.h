#pragma once

#include "ui/arrangement/ArrangementOverlays.h"

#include <vector>

namespace overlaytest
{
/** A 1248 x 700 view: the lanes start at x 248 and y 72; at 120 BPM and zoom 1 a bar is 200 px. */
inline UI::ArrangementGeometry viewGeometry()
{
    UI::ArrangementGeometry geometry;
    geometry.width = 1248;
    geometry.height = 700;
    return geometry;
}

/** Three lanes on the canvas below the MIDI band: a name, a role by word, and a role in brackets. */
inline std::vector<UI::OverlayLane> threeLanes()
{
    return { { "Drums", { 0, 18, 1000, 92 }, true },
             { "808 Bass", { 0, 110, 1000, 92 }, true },
             { "Rhodes (keys)", { 0, 220, 1000, 92 }, true } };
}
} // namespace overlaytest
