orvane_sources(
    AgentActionBatch.cpp
    AgentActionChecks.cpp
    AgentProjectSnapshot.cpp
    AgentTargets.cpp
    AgentTurnButtons.cpp
    StemRoles.cpp
    AppStateAgentSync.cpp)
