orvane_tests(
    AppStateProjectTest.cpp
    AppStateTest.cpp
    SettingsFileTest.cpp
    SongTimelineTest.cpp)
