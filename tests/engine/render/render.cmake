orvane_tests(
    LiveRenderTest.cpp
    MasterLimiterTest.cpp
    OfflineBounceReferenceTest.cpp
    OfflineRenderTest.cpp
    SoftClipTest.cpp)
