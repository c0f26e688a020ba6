orvane_tests(
    MpcPadSettingsTest.cpp)
