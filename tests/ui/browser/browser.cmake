orvane_tests(
    RecentFilesPanelActionsTest.cpp
    RecentFilesPanelEntryTest.cpp
    RecentFilesPanelFileOpsTest.cpp
    RecentFilesPanelScanTest.cpp
    RecentFilesPanelTest.cpp
    RecentFilesPanelWindowTest.cpp
    StudioFileKindsTest.cpp)
