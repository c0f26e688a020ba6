orvane_sources(
    NeuralStemDialog.cpp
    VisualizationPanel.cpp
    VisualizationPanelCard.cpp
    VisualizationPanelLayout.cpp
    VisualizationPanelRecord.cpp
    VisualizationPanelRouting.cpp
    VisualizationPanelTracks.cpp)
