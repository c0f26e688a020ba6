orvane_tests(
    AppStateProjectTest.cpp
    AppStateTest.cpp
    SongTimelineTest.cpp)
