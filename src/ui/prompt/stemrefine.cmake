orvane_sources(
    PromptPanelStemRefine.cpp
    StemDirectives.cpp)
