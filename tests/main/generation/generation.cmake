orvane_tests(
    GenerationLogTest.cpp
    GenerationRequestRulesTest.cpp
    SendLevelsTest.cpp
    SessionSyncTest.cpp
    TrackSourcesTest.cpp)
