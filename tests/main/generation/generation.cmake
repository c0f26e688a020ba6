orvane_tests(
    GenerationApplyTest.cpp
    GenerationFixtures.cpp
    GenerationRequestRulesTest.cpp
    GenerationWorkflowTest.cpp
    ReferenceAnalysisTest.cpp
    SendLevelsTest.cpp
    TaskPollTest.cpp)
