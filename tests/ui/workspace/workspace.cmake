orvane_tests(
    GenreThemeTest.cpp
    VisualizationPanelTest.cpp)
