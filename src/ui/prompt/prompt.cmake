orvane_sources(
    ControlsPanel.cpp
    GenreSelector.cpp
    ProgressOverlay.cpp
    PromptPanel.cpp)
