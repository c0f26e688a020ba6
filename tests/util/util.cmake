orvane_tests(
    JsonTest.cpp
    PythonJson.cpp
    Utf8TextTest.cpp
    XmlTextTest.cpp)
