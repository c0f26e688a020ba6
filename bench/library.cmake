orvane_bench(
    InstrumentLibraryBench.cpp)
