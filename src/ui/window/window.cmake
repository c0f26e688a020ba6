orvane_sources(
    DarkTitleBar.cpp
    DisplayFocus.cpp
    DragHandle.cpp
    NotAvailableYet.cpp
    NoticeArea.cpp
    ShowingCheck.cpp
    TextFieldFocusKeeper.cpp)
