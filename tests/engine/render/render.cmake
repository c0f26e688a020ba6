orvane_tests(
    LiveRenderTest.cpp
    MasterLimiterTest.cpp
    MixRenderTest.cpp
    OfflineBounceReferenceTest.cpp
    OfflineRenderTest.cpp
    SoftClipTest.cpp)
