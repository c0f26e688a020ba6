orvane_bench(
    SfzParserBench.cpp)
