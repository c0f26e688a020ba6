orvane_tests(
    GenerationNoticesTest.cpp
    GenerationRequestTest.cpp
    GenerationResultTest.cpp)
