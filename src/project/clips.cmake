orvane_sources(
    MidiClips.cpp
    PadNodes.cpp
    ProjectStateClipEdits.cpp
    ProjectStateClips.cpp
    ProjectStateFxChains.cpp
    ProjectStatePads.cpp)
