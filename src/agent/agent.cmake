orvane_sources(
    AgentActionBatch.cpp
    AgentActionChecks.cpp
    AgentProjectSnapshot.cpp
    AgentTargets.cpp
    AgentTurnButtons.cpp
    AppStateAgentSync.cpp)
