orvane_sources(
    ArrangementView.cpp
    GenerationTake.cpp
    TakeLaneItem.cpp
    TakeLanePanel.cpp
    TimelineComponent.cpp
    TrackTakeLaneContainer.cpp)
