orvane_sources(
    MasteringSuitePanel.cpp
    SpectrumComponent.cpp
    WaveformComponent.cpp)
