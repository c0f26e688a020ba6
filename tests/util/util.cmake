orvane_tests(
    JsonTest.cpp
    PythonJson.cpp)
