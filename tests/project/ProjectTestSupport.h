#pragma once

#include "project/ProjectState.h"

namespace projecttest
{
/** A project whose setup is neither dirty nor undoable, so tests see only what an edit did. */
inline void settle (Project::ProjectState& state)
{
    state.undoManager.clearUndoHistory();
    state.dirty = false;
}
} // namespace projecttest
