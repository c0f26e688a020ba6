orvane_tests(
    PianoRollComponentTest.cpp
    PianoRollEditingTest.cpp
    PianoRollLiveInputTest.cpp
    PianoRollPlaybackTest.cpp
    PianoRollScreenshotTest.cpp
    PianoRollToolbarTest.cpp
    PianoRollViewportTest.cpp)
