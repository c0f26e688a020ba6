orvane_tests(
    PianoRollComponentTest.cpp
    PianoRollEditingTest.cpp
    PianoRollPlaybackTest.cpp
    PianoRollScreenshotTest.cpp
    PianoRollViewportTest.cpp)
