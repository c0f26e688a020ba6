orvane_tests(
    GenreThemeTest.cpp
    VisualizationPanelPadsTest.cpp
    VisualizationPanelRoutingTest.cpp
    VisualizationPanelTest.cpp)
