orvane_tests(
    BoxShowingTest.cpp
    ClickThroughTooltipTest.cpp
    FakeIconifier.cpp
    FloatingToolWindowTest.cpp
    ShowingCheckTest.cpp
    ToolWindowPlacementTest.cpp)
