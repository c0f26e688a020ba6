orvane_tests(
    AudioSettingsDialogTest.cpp)
