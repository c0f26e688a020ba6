orvane_tests(
    ToolWindowPlacementTest.cpp)
