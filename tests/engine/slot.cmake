orvane_tests(
    SoftClipTest.cpp
    MasterLimiterTest.cpp
    TrackBusClassifierTest.cpp
    TrackNameRulesTest.cpp
    TrackRolesTest.cpp
    DefaultSynthVoiceTest.cpp)
