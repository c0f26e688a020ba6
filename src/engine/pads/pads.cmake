orvane_sources(
    AudioEnginePads.cpp
    ChopSliceDetection.cpp
    MpcPadSampler.cpp
    MpcNoteRepeat.cpp
    MpcPadSettings.cpp
    PadControllerMapping.cpp
    UrlStartTime.cpp)
