orvane_tests(
    ChatMessageCardTest.cpp
    ProgressOverlayTest.cpp
    ProgressOverlaySponsorTest.cpp
    PromptPanelTest.cpp
    PromptTextTest.cpp
    SponsorFeedDownloadTest.cpp
    SponsorFeedTest.cpp)
