orvane_sources(
    AgentActionBatch.cpp)
