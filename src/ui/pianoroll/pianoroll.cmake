orvane_sources(
    PianoRollComponent.cpp
    PianoRollEditing.cpp
    PianoRollPainting.cpp
    PianoRollViewport.cpp)
