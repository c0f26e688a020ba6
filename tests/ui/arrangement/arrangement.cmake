orvane_tests(
    GenerationTakeTest.cpp
    TakeLanePanelTest.cpp
    TimelineComponentTest.cpp
    TakeLanePanelStandInTest.cpp
    TrackTakeLaneContainerTest.cpp)
