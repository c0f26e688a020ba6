orvane_sources(
    Json.cpp
    Utf8Text.cpp
    XmlText.cpp)
