orvane_bench(
    InstrumentLibraryBench.cpp
    KeyToPaintedFrame.cpp
    ../tests/support/DisplayInput.cpp
    ../tests/support/FrameworkXEvents.cpp
    ../tests/support/TestSupport.cpp
    ../tests/support/XWindowProbe.cpp)
target_include_directories(orvane_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_compile_definitions(orvane_bench PRIVATE ORVANE_TEST_OUTPUT_DIR="${CMAKE_BINARY_DIR}/bench-output")
