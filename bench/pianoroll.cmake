orvane_bench(
    PianoRollBench.cpp)
