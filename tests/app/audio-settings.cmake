orvane_tests(
    AudioSettingsCaptureTest.cpp
    AudioSettingsDialogTest.cpp)
