orvane_bench(
    EngineBench.cpp
    NoteRepeatBench.cpp)
