orvane_sources(
    DarkTitleBar.cpp
    DisplayFocus.cpp
    DragHandle.cpp
    NotAvailableYet.cpp
    NoticeArea.cpp
    TextFieldFocusKeeper.cpp)
