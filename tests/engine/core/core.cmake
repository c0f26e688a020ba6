orvane_tests(
    AudioEngineNotificationsTest.cpp
    LevelMeterTest.cpp)
