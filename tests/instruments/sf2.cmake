orvane_tests(
    SoundFontCurvesTest.cpp
    SoundFontReaderTest.cpp
    SoundFontSynthTest.cpp
    SoundFontPlayerTest.cpp
    SoundFontFluidSynthTest.cpp
    SoundFontVoiceLoopsTest.cpp
    SoundFontFixedRenderTest.cpp)
