orvane_tests(
    Sf2Builder.cpp)
