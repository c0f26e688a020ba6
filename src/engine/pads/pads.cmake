orvane_sources(
    AudioEnginePads.cpp
    MpcPadSampler.cpp
    MpcPadSettings.cpp
    PadControllerMapping.cpp)
