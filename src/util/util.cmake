orvane_sources(Json.cpp)
