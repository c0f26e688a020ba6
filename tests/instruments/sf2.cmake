orvane_tests(
    SoundFontReaderTest.cpp
    SoundFontSynthTest.cpp
    SoundFontPlayerTest.cpp
    SoundFontFluidSynthTest.cpp)
