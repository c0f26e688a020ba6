orvane_sources(
    MidiClips.cpp
    PadNodes.cpp
    ProjectStateClipEdits.cpp
    ProjectStateClips.cpp
    FxUnitParameters.cpp
    ProjectStateFxChains.cpp
    ProjectStatePads.cpp)
