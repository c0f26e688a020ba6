orvane_tests(
    GenreThemeTest.cpp
    VisualizationPanelPadsTest.cpp
    VisualizationPanelRoutingTest.cpp
    VisualizationPanelSynthTest.cpp
    VisualizationPanelTest.cpp)
