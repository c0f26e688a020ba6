orvane_sources(
    VisualizationPanel.cpp)
