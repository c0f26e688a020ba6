orvane_tests(
    DefaultSoundFontTest.cpp)
