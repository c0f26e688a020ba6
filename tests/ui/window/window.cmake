orvane_tests(
    FakeIconifier.cpp
    FloatingToolWindowTest.cpp
    ToolWindowPlacementTest.cpp)
