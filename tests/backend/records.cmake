orvane_tests(
    GenerationNoticesTest.cpp
    GenerationRequestTest.cpp)
