orvane_sources(
    ControlsPanel.cpp
    DarkTitleBar.cpp
    GenreSelector.cpp
    ProgressOverlay.cpp
    PromptPanel.cpp)
