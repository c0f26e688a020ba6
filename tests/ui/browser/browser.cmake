orvane_tests(
    StudioFileKindTest.cpp)
