orvane_tests(
    FakeIconifier.cpp
    FloatingToolWindowTest.cpp
    ShowingCheckTest.cpp
    ToolWindowPlacementTest.cpp)
