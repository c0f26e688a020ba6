orvane_tests(
    AudioEngineRoutingTest.cpp
    TrackBusClassifierTest.cpp
    TrackNameRulesTest.cpp
    TrackRolesTest.cpp)
