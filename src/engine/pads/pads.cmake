orvane_sources(
    AudioEnginePads.cpp
    MpcPadSampler.cpp
    MpcNoteRepeat.cpp
    MpcPadSettings.cpp
    PadControllerMapping.cpp
    UrlStartTime.cpp)
