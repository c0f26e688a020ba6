orvane_tests(
    GenreThemeTest.cpp
    StemInspectorTest.cpp
    VisualizationPanelPadsTest.cpp
    VisualizationPanelRoutingTest.cpp
    VisualizationPanelSynthTest.cpp
    VisualizationPanelTest.cpp)
