orvane_tests(
    AllocationCounter.cpp
    AllocationCounterTest.cpp)
