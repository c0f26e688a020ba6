orvane_bench(
    SoundFontBench.cpp)
