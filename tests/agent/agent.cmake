orvane_tests(
    AgentActionBatchTest.cpp
    AgentProjectSnapshotTest.cpp
    AgentTargetsTest.cpp
    AgentTurnButtonsTest.cpp
    StemRolesTest.cpp)
