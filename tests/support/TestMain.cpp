#include "app/PopupsOnTop.h"
#include "app/StrandedXEvents.h"
#include "backend/JsonRpcClient.h"
#include "support/FakeWebView.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Every test process gets its own home, config and cache folders, so nothing a test does
// reaches the user's real settings.
std::string isolatedBase;

void isolateUserFolders()
{
    char pattern[] = "/tmp/orvane-test-XXXXXX";
    const char* dir = ::mkdtemp (pattern);
    if (dir == nullptr)
        return;

    const std::string base (dir);
    isolatedBase = base;
    const std::string runtime = base + "/runtime";
    ::mkdir (runtime.c_str(), 0700);
    ::setenv ("HOME", base.c_str(), 1);
    ::setenv ("XDG_CONFIG_HOME", (base + "/.config").c_str(), 1);
    ::setenv ("XDG_CACHE_HOME", (base + "/.cache").c_str(), 1);
    ::setenv ("XDG_DATA_HOME", (base + "/.local/share").c_str(), 1);
    ::setenv ("XDG_DOCUMENTS_DIR", (base + "/Documents").c_str(), 1);
    ::setenv ("XDG_RUNTIME_DIR", runtime.c_str(), 1);

    // Test processes run side by side; a shared /tmp would let their temporary names collide.
    const std::string tmp = base + "/tmp";
    ::mkdir (tmp.c_str(), 0700);
    ::setenv ("TMPDIR", tmp.c_str(), 1);

    // The desktop's session bus leads to its keyring: only a bus the test run started itself is used.
    if (std::getenv ("ORVANE_TEST_PRIVATE_BUS") == nullptr)
        ::unsetenv ("DBUS_SESSION_BUS_ADDRESS");
}

/** A window test asks for a display of its own (ORVANE_TEST_OWN_DISPLAY): it runs again at once on
    one, as input sent through a shared display would reach the windows of every test beside it. */
/** A box or menu a test left open (it failed before it answered) would stay modal over the windows
    of every test after it in the process and take their clicks: it goes with its test. */
class CloseWhatATestLeftOpen : public ::testing::EmptyTestEventListener
{
    void OnTestEnd (const ::testing::TestInfo&) override
    {
        auto* modal = juce::ModalComponentManager::getInstanceWithoutCreating();

        if (modal == nullptr || modal->getNumModalComponents() == 0)
            return;

        std::vector<juce::Component::SafePointer<juce::Component>> left;

        for (int i = 0; i < modal->getNumModalComponents(); ++i)
            left.emplace_back (modal->getModalComponent (i));

        juce::PopupMenu::dismissAllActiveMenus();
        modal->cancelAllModalComponents();
        testsupport::runUntil ([&left]
                               {
                                   for (auto& c : left)
                                       if (c != nullptr && c->isShowing())
                                           return false;

                                   return true;
                               },
                               10000);
    }
};

void moveToADisplayOfItsOwn (int argc, char** argv)
{
    if (std::getenv ("ORVANE_TEST_OWN_DISPLAY") == nullptr || std::getenv ("ORVANE_ON_OWN_DISPLAY") != nullptr)
        return;

    static std::string script = std::string (ORVANE_TEST_SOURCE_DIR) + "/support/own_display.sh";
    std::vector<char*> args { script.data() };
    args.insert (args.end(), argv, argv + argc);
    args.push_back (nullptr);
    ::execv (script.c_str(), args.data());
    std::perror ("own_display.sh");
    std::exit (1);
}
} // namespace

int main (int argc, char** argv)
{
    moveToADisplayOfItsOwn (argc, argv);

    // As the application does: a child that went away is an error value, not the end of the run.
    std::signal (SIGPIPE, SIG_IGN);
    isolateUserFolders();
    // As the application does at start-up, so that names with letters beyond ASCII split alike.
    std::setlocale (LC_CTYPE, "C.UTF-8");
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    // Web views load nothing in tests unless a test asks for the real WebKitGTK program.
    testsupport::FakeWebView::install();
    ::testing::UnitTest::GetInstance()->listeners().Append (new CloseWhatATestLeftOpen());
    // As the application does: a press or key that a waiting request on the framework's connection
    // read into Xlib's queue reaches the window without waiting for the next event (a hand waits for
    // its press to be read before it lets go).
    // And a menu a late manager buried under its window is raised again, as in the application.
    std::unique_ptr<StrandedXEvents> strandedXEvents;
    std::unique_ptr<PopupsOnTop> popupsOnTop;

    if (std::getenv ("ORVANE_ON_OWN_DISPLAY") != nullptr)
    {
        strandedXEvents = std::make_unique<StrandedXEvents>();
        popupsOnTop = std::make_unique<PopupsOnTop>();
    }

    const int result = RUN_ALL_TESTS();
    popupsOnTop.reset();
    strandedXEvents.reset();
    // A fade a test left running (a tile dropped just before its end) owns a window of its own,
    // which the framework would otherwise free after it has closed the display.
    juce::Desktop::getInstance().getAnimator().cancelAllAnimations (false);
    // As the application does at quit: no JSON-RPC worker may outlive the framework.
    JsonRpcClient::waitForCallsInFlight (10000);

    if (! isolatedBase.empty())
        juce::File (juce::String (isolatedBase)).deleteRecursively();

    return result;
}
