orvane_bench(
    OfflineBounceBench.cpp)
target_compile_definitions(orvane_bench PRIVATE ORVANE_BENCH_SOURCE_DIR="${CMAKE_CURRENT_LIST_DIR}")
