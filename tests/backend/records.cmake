orvane_tests(
    AgentChatRecordsTest.cpp
    DiagnosticsReportTest.cpp
    GenerationNoticesTest.cpp
    GenerationRequestTest.cpp
    GenerationResultTest.cpp
    SelfImprovementRecordsTest.cpp)
