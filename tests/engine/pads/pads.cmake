orvane_tests(
    AudioEnginePadsTest.cpp
    MpcNoteRepeatTest.cpp
    NoteRepeatRenderTest.cpp
    MpcPadSamplerTest.cpp
    MpcPadSettingsTest.cpp
    PadControllerOutputTest.cpp
    UrlStartTimeTest.cpp)
