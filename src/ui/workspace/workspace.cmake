orvane_sources(
    NeuralStemDialog.cpp
    VisualizationPanel.cpp
    VisualizationPanelLayout.cpp
    VisualizationPanelTracks.cpp)
