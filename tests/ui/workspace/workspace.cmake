orvane_tests(
    GenreThemeTest.cpp
    NeuralStemConditioningTest.cpp
    StemInspectorTest.cpp
    VisualizationPanelPadsTest.cpp
    VisualizationPanelRoutingTest.cpp
    VisualizationPanelSynthTest.cpp
    VisualizationPanelTest.cpp)
