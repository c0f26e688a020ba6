orvane_tests(
    PromptPanelStemRefineTest.cpp
    StemDirectivesTest.cpp)
