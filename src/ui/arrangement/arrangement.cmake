orvane_sources(
    ArrangementView.cpp
    TakeLanePanel.cpp
    TimelineComponent.cpp)
