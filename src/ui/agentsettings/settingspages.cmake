# The providers page's cards and the dialog's other tabs.
orvane_sources(
    AgentSettingsLook.cpp
    MemoryTab.cpp
    ModelStorageCard.cpp
    NeuralStemsCard.cpp
    NeuralStemsCardCalls.cpp
    NeuralStemsCardServer.cpp
    RsiLocalModelsCard.cpp
    SkillsKbTab.cpp
    ToolsTab.cpp
    UsagePrivacyTab.cpp)
