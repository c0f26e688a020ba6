orvane_tests(
    ChatMessageCardTest.cpp
    PromptPanelTest.cpp
    PromptTextTest.cpp)
