orvane_tests(
    FakeRpcServer.cpp
    ModelStorageCardTest.cpp
    NeuralStemsCardTest.cpp
    NeuralStemsCardLiveTest.cpp
    RsiLocalModelsCardTest.cpp
    SettingsTabsTest.cpp)
