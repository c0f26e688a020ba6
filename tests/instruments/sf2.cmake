orvane_tests(
    SoundFontReaderTest.cpp)
