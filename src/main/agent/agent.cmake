orvane_sources(
    AgentArea.cpp
    AgentAudit.cpp
    AgentProposals.cpp
    AgentRepair.cpp
    SectionRepairRules.cpp)
