orvane_tests(
    FloatingToolWindowTest.cpp
    ToolWindowPlacementTest.cpp)
