orvane_tests(
    GenreThemeTest.cpp
    VisualizationPanelRoutingTest.cpp
    VisualizationPanelTest.cpp)
