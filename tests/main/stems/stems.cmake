orvane_tests(
    NeuralStemJobTest.cpp
    NeuralStemRequestTest.cpp
    StemRefineForwardingTest.cpp
    VocalOverdubRequestTest.cpp)
