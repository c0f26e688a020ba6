orvane_tests(
    LiveRenderTest.cpp
    MasterLimiterTest.cpp
    OfflineRenderTest.cpp
    SoftClipTest.cpp)
