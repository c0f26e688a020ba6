orvane_sources(
    BuiltInSynth.cpp
    SfzInstrument.cpp
    ZonedSamplerInstrument.cpp)
