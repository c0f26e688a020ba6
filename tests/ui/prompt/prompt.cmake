orvane_tests(
    ChatMessageCardTest.cpp
    ControlsPanelTest.cpp
    GenreSelectorTest.cpp
    PromptHistoryStoreTest.cpp
    PromptPanelTest.cpp
    PromptTextTest.cpp)
