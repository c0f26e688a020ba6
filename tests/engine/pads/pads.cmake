orvane_tests(
    AudioEnginePadsTest.cpp
    MpcPadSamplerTest.cpp
    MpcPadSettingsTest.cpp
    PadControllerOutputTest.cpp)
