orvane_sources(
    FXChainPanel.cpp
    FXChainStrip.cpp
    FXParameterPanel.cpp
    FXUnitComponent.cpp
    FxResponseGraph.cpp
    MixerComponent.cpp)
