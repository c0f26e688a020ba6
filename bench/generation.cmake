orvane_bench(GenerationBench.cpp)
# The stand-in backend is started from the source tree.
target_compile_definitions(orvane_bench PRIVATE ORVANE_SOURCE_ROOT="${CMAKE_SOURCE_DIR}")
