orvane_tests(
    ClickThroughTooltipTest.cpp
    FakeIconifier.cpp
    FloatingToolWindowTest.cpp
    ShowingCheckTest.cpp
    ToolWindowPlacementTest.cpp)
