orvane_tests(
    GenreThemeTest.cpp
    VisualizationPanelPadsTest.cpp
    VisualizationPanelRoutingTest.cpp
    VisualizationPanelSynthStudioTest.cpp
    VisualizationPanelSynthTest.cpp
    VisualizationPanelTest.cpp)
