orvane_sources(
    BuiltInSynth.cpp
    PluginHostManager.cpp
    SfzInstrument.cpp
    ZonedSamplerInstrument.cpp)
