orvane_sources(
    ExternalAnalysisSource.cpp
    MasteringSuitePanel.cpp
    SpectrumComponent.cpp
    WaveformComponent.cpp)
