orvane_tests(
    BoxShowingTest.cpp
    ClickThroughTooltipTest.cpp
    DisplayConnectionTest.cpp
    FakeIconifier.cpp
    FloatingToolWindowTest.cpp
    ShowingCheckTest.cpp
    ToolWindowPlacementTest.cpp)
