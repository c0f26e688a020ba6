orvane_sources(
    DynamicEq.cpp
    DynamicEqDesign.cpp
    TonalBalanceAnalyser.cpp
    ReferenceProfile.cpp
    ReferenceProfileFiles.cpp)
