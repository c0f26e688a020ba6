orvane_bench(
    TrackLoadBench.cpp
    LiveRenderFile.cpp
    ../tests/support/AllocationCounter.cpp)
target_include_directories(orvane_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
