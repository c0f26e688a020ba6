orvane_sources(
    FXChainPanel.cpp
    MixerComponent.cpp)
