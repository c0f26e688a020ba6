orvane_sources(AgentSettingsLink.cpp)
