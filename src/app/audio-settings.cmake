orvane_sources(
    AudioSettingsDialog.cpp)
