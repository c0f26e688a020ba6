orvane_tests(
    AgentSettingsDialogTest.cpp
    ProviderInstanceTextTest.cpp)
orvane_tests(ProvidersAuthTabTest.cpp)
