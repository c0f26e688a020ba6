orvane_sources(
    DynamicEq.cpp
    TonalBalanceAnalyser.cpp
    ReferenceProfile.cpp
    ReferenceProfileFiles.cpp)
