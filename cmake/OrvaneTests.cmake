find_package(GTest REQUIRED)
include(GoogleTest)

add_executable(orvane_tests)
target_link_libraries(orvane_tests PRIVATE orvane_core GTest::gtest GTest::gmock)
target_include_directories(orvane_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_compile_definitions(orvane_tests PRIVATE
    ORVANE_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}/tests"
    ORVANE_TEST_OUTPUT_DIR="${CMAKE_BINARY_DIR}/test-output"
    ORVANE_APP_PATH="$<TARGET_FILE:Orvane>")

# The quit tests run the real application.
add_dependencies(orvane_tests Orvane)

function(orvane_tests)
    set(files)
    foreach(f IN LISTS ARGN)
        list(APPEND files ${CMAKE_CURRENT_LIST_DIR}/${f})
    endforeach()
    target_sources(orvane_tests PRIVATE ${files})
    set_source_files_properties(${files} PROPERTIES COMPILE_OPTIONS "${ORVANE_WARNING_FLAGS}")
endfunction()

file(GLOB_RECURSE ORVANE_TEST_LISTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*.cmake)
list(SORT ORVANE_TEST_LISTS)
foreach(list_file IN LISTS ORVANE_TEST_LISTS)
    include(${list_file})
endforeach()

# The tests that put the main window, a tool window or a dialog on the display carry the label
# "window": ./test.sh runs them once more under a window manager (scripts/with-window-manager.sh).
# Each runs on a virtual display of its own (tests/support/own_display.sh), where its clicks and
# keys go in through the display as a hand's do and no test beside it can take the focus.
set(ORVANE_WINDOW_TESTS "BoxShowing*:ClickThroughTooltip*:DisplayConnection*:MainComponent*:MainKeyCommands*:*StandIn*:AgentSettingsPages*:GenerationSummaryDialog*:FloatingToolWindow*:ToolWindowPlacement*:MainWindow*:QuitPrompt*:AudioSettingsDialog*:AudioSettingsCapture*:TakeLanePanelInTheWindow*:StudioBrowserInTheWindow*:RecentFilesPanelWindow*:RegenerationCardRestart*:RegenerationRepairOffline*")
# Panel tests that click or type: their input goes in through the display as a hand's does
# (testsupport::UserInput), so they too run on a display of their own, with and without a manager.
set(ORVANE_HAND_TESTS "AgentTurnTest*:ArrangementBehaviourTest*:ArrangementLanesTest*:ArrangementViewOverlaysTest*:ArrangementViewToolbarTest*:AudioLaneTest*:BrowserFixture*:CategoryTabBarTest*:ChatMessageCard.*:ChopResultsTest*:ControllerPanelTest*:ControlsPanelTest*:ExpansionListComponent*:FXChainPanelTest*:FXChainStripTest*:FXParameterPanelTest*:HandoffFixture*:InstrumentBrowserPanelTest*:InstrumentListComponent*:LiveCaptureBar.*:MemoryTab.*:MixerComponentTest*:NeuralStemsCard*:NeuralStemSurveyTest*:PanelFixture*:ProgressOverlayTest*:PromptPanelCardsTest*:PromptPanelTest*:PromptPanelUpdateTest*:ProvidersAuthTabTest*:RealWebView*:RecentFilesPanelActionsTest*:RecentFilesPanelFileOpsTest*:RecentFilesPanelInTheWindow*:RecentFilesPanelTest*:RollTest*:RsiLocalModelsCard.*:SamplePreviewPanel*:SandboxFixture*:SkillsKbTab.*:StemInspectorTest*:SynthStudioTest*:ToolsTab.*:TrackDeviceStrip.*:TrackDeviceStripCard*:TrackHeaderMenusTest*:TrackHeaderTest*:TrackListTest*:TrackTakeLaneContainer*:TransportComponentTest*:UsagePrivacyTab.*:VisualizationPanelTest*")
string(APPEND ORVANE_WINDOW_TESTS ":${ORVANE_HAND_TESTS}")
set(ORVANE_APART_TESTS "QuitPathTest.*:*OnItsOwnDisplay*:*MovingThePointer:*WithAPrivateKeyring*:*OnASmallScreen*")
gtest_discover_tests(orvane_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    TEST_FILTER "-${ORVANE_APART_TESTS}:${ORVANE_WINDOW_TESTS}"
    PROPERTIES TIMEOUT 300)
gtest_discover_tests(orvane_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    TEST_FILTER "${ORVANE_WINDOW_TESTS}-${ORVANE_APART_TESTS}"
    PROPERTIES TIMEOUT 300 LABELS window ENVIRONMENT ORVANE_TEST_OWN_DISPLAY=1)

# Runs a command on a display of its own, under the window manager that ORVANE_WINDOW_MANAGER
# names (none when unset).
set(ORVANE_OWN_DISPLAY ${CMAKE_SOURCE_DIR}/tests/support/own_display.sh)

# The quit test types into the real application's window through the display's input focus, which
# every other window test running beside it could take, so it runs alone.
add_test(NAME QuitPathTest COMMAND orvane_tests --gtest_filter=QuitPathTest.*)
set_tests_properties(QuitPathTest PROPERTIES TIMEOUT 600 RUN_SERIAL TRUE LABELS window)

# Other tests that type into a window, or count its paints, run on a virtual display of their own,
# where the windows of tests running beside them can neither take its focus nor expose it. They run
# in three groups side by side, each on its own display.
set(ORVANE_LONG_FIRST_USE "MainComponentFirstUse*OnItsOwnDisplay*:MainComponentFirstLook*OnItsOwnDisplay*")
set(ORVANE_LONG_SONGS "MainComponentSongTracks*OnItsOwnDisplay*:MainComponentFxEditors*OnItsOwnDisplay*:MainComponentNewUser*OnItsOwnDisplay*")
set(ORVANE_ORACLE_WALK "MainComponentOracleWalk*OnItsOwnDisplay*")
add_test(NAME tests_on_their_own_display_first_use
    COMMAND ${ORVANE_OWN_DISPLAY} $<TARGET_FILE:orvane_tests>
        --gtest_filter=${ORVANE_LONG_FIRST_USE})
add_test(NAME tests_on_their_own_display_songs
    COMMAND ${ORVANE_OWN_DISPLAY} $<TARGET_FILE:orvane_tests>
        --gtest_filter=${ORVANE_LONG_SONGS})
# The sixty-odd others are dealt out among four processes, each on its own display, so that a loaded
# machine still runs each well within its time.
foreach(shard RANGE 3)
    add_test(NAME tests_on_their_own_display_${shard}
        COMMAND ${ORVANE_OWN_DISPLAY} $<TARGET_FILE:orvane_tests>
            "--gtest_filter=*OnItsOwnDisplay*-${ORVANE_LONG_FIRST_USE}:${ORVANE_LONG_SONGS}:${ORVANE_ORACLE_WALK}")
    set_tests_properties(tests_on_their_own_display_${shard} PROPERTIES TIMEOUT 900 LABELS window
        ENVIRONMENT "GTEST_TOTAL_SHARDS=4;GTEST_SHARD_INDEX=${shard}")
endforeach()
# The walk through every kind of edit, each checked against a reopened copy, is long enough for a display of its own.
add_test(NAME tests_on_their_own_display_oracle_walk
    COMMAND ${ORVANE_OWN_DISPLAY} $<TARGET_FILE:orvane_tests>
        --gtest_filter=${ORVANE_ORACLE_WALK})
set_tests_properties(tests_on_their_own_display_first_use tests_on_their_own_display_songs
    tests_on_their_own_display_oracle_walk PROPERTIES TIMEOUT 900 LABELS window)

# Tests that move the display's own pointer (for menus, which read it from the display) get a
# display of their own too, apart from the tests above that rest the pointer on a card.
# Thirty-odd tests, which a loaded machine takes five minutes and more for in one process: they are
# dealt out among three, each on its own display.
foreach(shard RANGE 2)
    add_test(NAME tests_moving_the_pointer_${shard}
        COMMAND ${ORVANE_OWN_DISPLAY} $<TARGET_FILE:orvane_tests> --gtest_filter=*MovingThePointer)
    set_tests_properties(tests_moving_the_pointer_${shard} PROPERTIES TIMEOUT 900 LABELS window
        ENVIRONMENT "GTEST_TOTAL_SHARDS=3;GTEST_SHARD_INDEX=${shard}")
endforeach()

# Tests of where the window opens on a screen only as large as its default size get a display of
# that size.
add_test(NAME tests_on_a_small_screen
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/on-virtual-display.sh ${ORVANE_WITH_WM} $<TARGET_FILE:orvane_tests>
        --gtest_filter=*OnASmallScreen*)
set_tests_properties(tests_on_a_small_screen PROPERTIES TIMEOUT 300 LABELS window ENVIRONMENT ORVANE_SCREEN=1100x700x24)

# Tests of keys kept in the desktop's Secret Service get a session bus and an unlocked keyring of
# their own (Debian's dbus and gnome-keyring), never the desktop's, and a display of their own,
# where a hand types the key and presses the page's buttons.
add_test(NAME tests_with_a_private_keyring
    COMMAND ${CMAKE_SOURCE_DIR}/tests/support/private_keyring.sh ${ORVANE_OWN_DISPLAY} $<TARGET_FILE:orvane_tests>
        --gtest_filter=*WithAPrivateKeyring*)
set_tests_properties(tests_with_a_private_keyring PROPERTIES TIMEOUT 300 LABELS window)

# The stand-in backend's own tests.
add_test(NAME harmoback_tests
    COMMAND python3 -m unittest discover -s harmoback/tests -t .
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
set_tests_properties(harmoback_tests PROPERTIES TIMEOUT 600 RUN_SERIAL TRUE)

# No source file reads JSON with JUCE's recursive parser.
add_test(NAME json_reader_only
    COMMAND python3 scripts/check_json_readers.py
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})

# The lane code with compiler-specific forms compiles with clang too, as the sanitizer and fuzz
# builds need (skipped where clang is not installed).
add_test(NAME builds_with_clang
    COMMAND python3 scripts/check_builds_with_clang.py ${CMAKE_BINARY_DIR}
        ${CMAKE_SOURCE_DIR}/src/instruments/FmTineVoiceModel.cpp
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
set_tests_properties(builds_with_clang PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)

# No source file includes a header from a higher layer than its own, and no area of the main
# window includes another area's header.
add_test(NAME layer_order
    COMMAND python3 scripts/check_layers.py
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
add_test(NAME layer_order_check
    COMMAND python3 -m unittest discover -s scripts/tests -t scripts/tests
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
