#pragma once

#include "project/ProjectState.h"

namespace bench
{
constexpr int trackCount = 64, noteCount = 100000;

/** Replaces the project's tracks with 64 of four 16-bar clips each and adds noteTotal short notes
    (100,000 unless told) over the 256 beats, spread evenly over the tracks, or all on track 0 when
    onOneTrack. */
void fillProject (Project::ProjectState& project, bool onOneTrack, int noteTotal = noteCount);
} // namespace bench
