orvane_tests(
    AgentSettingsDialogTest.cpp
    ProviderInstanceTextTest.cpp)
