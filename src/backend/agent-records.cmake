orvane_sources(
    AgentActionCard.cpp
    AgentApprovalMode.cpp
    AgentToolActivity.cpp)
