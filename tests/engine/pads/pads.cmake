orvane_tests(
    AudioEnginePadsTest.cpp
    MpcNoteRepeatTest.cpp
    MpcPadSamplerTest.cpp
    MpcPadSettingsTest.cpp
    PadControllerOutputTest.cpp)
