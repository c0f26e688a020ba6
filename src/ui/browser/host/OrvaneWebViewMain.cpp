// orvane-webview: one WebKitGTK web view in a GtkPlug, driven by the application over
// line-delimited JSON on stdin/stdout. The application embeds the plug's X window. Navigations of
// the top frame wait here until the application answers, so its address filter decides them.

#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <webkit2/webkit2.h>
#include <glib-unix.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Null until an init command has built the view. handleCommand also uses it as the state flag: it
// permits one init and holds back page commands before that.
WebKitWebView* webView = nullptr;
// Navigations waiting for an answer, keyed by the id sent in the navigate event. Each entry owns
// one reference to its decision, released by the decide command or at the end of main.
std::map<long, WebKitPolicyDecision*> heldDecisions;
// Ids start at 1 and are not reused. number() gives 0 for a missing field, so a decide command
// without an id matches no held decision.
long nextDecisionId = 1;
// Input received but not yet ended by a newline; it carries a partial command from one read to the
// next.
std::string stdinBuffer;

// Returns the text with its quotes, ready to be placed in a line; null becomes an empty JSON
// string. Escaping the newline matters beyond JSON, because a raw one would split the event in two
// for a reader that works by lines. Bytes from 0x80 up are copied, so UTF-8 text stays UTF-8.
std::string jsonString (const char* text)
{
    std::string out = "\"";

    // Read as unsigned char, since a signed char would make UTF-8 bytes negative and send them
    // into the control character branch.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*> (text != nullptr ? text : ""); *p != 0; ++p)
    {
        switch (*p)
        {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (*p < 0x20)
                {
                    char escaped[8];
                    std::snprintf (escaped, sizeof (escaped), "\\u%04x", *p);
                    out += escaped;
                }
                else
                {
                    out += static_cast<char> (*p);
                }
        }
    }

    return out + "\"";
}

void send (const std::string& line)
{
    std::fputs (line.c_str(), stdout);
    std::fputc ('\n', stdout);
    // Standard output to a pipe is normally buffered in blocks, so without the flush an event
    // could sit here while the application waits for it.
    std::fflush (stdout);
}

// The fields argument is already encoded JSON members without braces, as field() makes them. With
// field ("error", "no display") and the event failed, the line is {"event":"failed","error":"no
// display"}.
void sendEvent (const char* event, const std::string& fields)
{
    send (std::string ("{\"event\":") + jsonString (event) + (fields.empty() ? "" : "," + fields) + "}");
}

std::string field (const char* name, const char* text) { return jsonString (name) + ":" + jsonString (text); }

// The application's commands are flat JSON objects: strings, numbers, booleans and one array of
// strings. A JavaScriptCore context here would disturb the web view, so they are read by hand.
struct Command
{
    // Values are filed by their JSON type, not only by key. A number sent where text() looks for a
    // string is therefore the same as a missing field.
    std::map<std::string, std::string> strings;
    std::map<std::string, double> numbers;
    std::map<std::string, bool> flags;
    std::map<std::string, std::vector<std::string>> lists;
};

// A single forward pass over one line, with i as the shared cursor. The helpers return false when
// the text does not fit, and that ends the whole read. It holds a reference to the text, so the
// string must outlive the reader.
class CommandReader
{
public:
    explicit CommandReader (const std::string& text) : s (text) {}

    // Succeeds at the closing brace of the outer object and does not look at what follows it. On
    // failure the command may already hold some fields, so the caller must discard it, as
    // handleCommand does.
    bool read (Command& command)
    {
        skip();

        if (!take ('{'))
            return false;

        skip();

        if (take ('}'))
            return true;

        for (;;)
        {
            std::string key;
            skip();

            if (!readString (key))
                return false;

            skip();

            if (!take (':'))
                return false;

            skip();

            if (!readValue (key, command))
                return false;

            skip();

            if (take ('}'))
                return true;

            if (!take (','))
                return false;
        }
    }

private:
    void skip()
    {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n'))
            ++i;
    }

    // Moves the cursor only on a match, which lets callers probe for one character and then try
    // another.
    bool take (char c)
    {
        if (i < s.size() && s[i] == c)
        {
            ++i;
            return true;
        }

        return false;
    }

    // Picks one to four bytes by the size of the code point, with six bits in each trailing byte.
    // For 0xe9 the lead byte is 0xc0 | 3 = 0xc3 and the second is 0x80 | 0x29 = 0xa9.
    static void appendUtf8 (std::string& out, unsigned long code)
    {
        if (code < 0x80)
            out += static_cast<char> (code);
        else if (code < 0x800)
        {
            out += static_cast<char> (0xc0 | (code >> 6));
            out += static_cast<char> (0x80 | (code & 0x3f));
        }
        else if (code < 0x10000)
        {
            out += static_cast<char> (0xe0 | (code >> 12));
            out += static_cast<char> (0x80 | ((code >> 6) & 0x3f));
            out += static_cast<char> (0x80 | (code & 0x3f));
        }
        else
        {
            out += static_cast<char> (0xf0 | (code >> 18));
            out += static_cast<char> (0x80 | ((code >> 12) & 0x3f));
            out += static_cast<char> (0x80 | ((code >> 6) & 0x3f));
            out += static_cast<char> (0x80 | (code & 0x3f));
        }
    }

    // Called with the cursor just past the u of an escape, and moves it over the four digits.
    // Fewer than four characters left is a failure.
    bool readHex (unsigned long& code)
    {
        if (i + 4 > s.size())
            return false;

        code = std::strtoul (s.substr (i, 4).c_str(), nullptr, 16);
        i += 4;
        return true;
    }

    // Decodes the escapes while copying and leaves the cursor after the closing quote. Text that
    // ends before that quote returns false. Bytes outside an escape are copied as they come, so
    // UTF-8 passes through unchanged.
    bool readString (std::string& out)
    {
        if (!take ('"'))
            return false;

        while (i < s.size())
        {
            const char c = s[i++];

            if (c == '"')
                return true;

            if (c != '\\')
            {
                out += c;
                continue;
            }

            if (i >= s.size())
                return false;

            const char e = s[i++];

            switch (e)
            {
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'u':
                {
                    unsigned long code = 0;

                    if (!readHex (code))
                        return false;

                    if (code >= 0xd800 && code < 0xdc00 && i + 6 <= s.size() && s[i] == '\\' && s[i + 1] == 'u')
                    {
                        i += 2;
                        unsigned long low = 0;

                        if (!readHex (low))
                            return false;

                        code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
                    }

                    appendUtf8 (out, code);
                    break;
                }
                // Covers the quote, the backslash and the slash, which stand for themselves after
                // a backslash.
                default: out += e; break;
            }
        }

        return false;
    }

    // The first characters choose the type. A nested object has no branch of its own: it reaches
    // strtod, which finds no number, and the command is rejected.
    bool readValue (const std::string& key, Command& command)
    {
        if (i >= s.size())
            return false;

        if (s[i] == '"')
            return readString (command.strings[key]);

        // compare() shortens its range at the end of the text, so a line cut off after "tr" simply
        // differs from "true".
        if (s.compare (i, 4, "true") == 0)
        {
            i += 4;
            command.flags[key] = true;
            return true;
        }

        if (s.compare (i, 5, "false") == 0)
        {
            i += 5;
            command.flags[key] = false;
            return true;
        }

        // A null is stored nowhere, so the lookups treat the field as absent.
        if (s.compare (i, 4, "null") == 0)
        {
            i += 4;
            return true;
        }

        if (s[i] == '[')
        {
            ++i;
            // Creates the entry before any item is read, so an empty array is still present as an
            // empty list.
            auto& list = command.lists[key];
            skip();

            if (take (']'))
                return true;

            for (;;)
            {
                skip();
                std::string item;

                if (!readString (item))
                    return false;

                list.push_back (item);
                skip();

                if (take (']'))
                    return true;

                if (!take (','))
                    return false;
            }
        }

        char* end = nullptr;
        const double number = std::strtod (s.c_str() + i, &end);

        // strtod leaves end at the start when it finds no number. Without this test the cursor
        // would stand still and an unknown word would be stored as 0.
        if (end == s.c_str() + i)
            return false;

        i = static_cast<size_t> (end - s.c_str());
        command.numbers[key] = number;
        return true;
    }

    const std::string& s;
    size_t i = 0;
};

// This lookup and the two after it turn a missing field into an empty string, 0 or false. For
// decide that means a command without an allow flag refuses the navigation.
std::string text (const Command& c, const char* key)
{
    const auto found = c.strings.find (key);
    return found != c.strings.end() ? found->second : std::string();
}

double number (const Command& c, const char* key)
{
    const auto found = c.numbers.find (key);
    return found != c.numbers.end() ? found->second : 0.0;
}

bool flag (const Command& c, const char* key)
{
    const auto found = c.flags.find (key);
    return found != c.flags.end() && found->second;
}

//==============================================================================
gboolean decidePolicy (WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer)
{
    // A request for a new window is reported and refused at once, with no id, because no answer is
    // awaited. TRUE tells WebKit that the decision has been dealt with here.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    {
        auto* action = webkit_navigation_policy_decision_get_navigation_action (WEBKIT_NAVIGATION_POLICY_DECISION (decision));
        auto* request = webkit_navigation_action_get_request (action);
        sendEvent ("new_window", field ("url", webkit_uri_request_get_uri (request)));
        webkit_policy_decision_ignore (decision);
        return TRUE;
    }

    // FALSE leaves the other kinds, such as response decisions, to WebKit's default handling.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
        return FALSE;

    auto* action = webkit_navigation_policy_decision_get_navigation_action (WEBKIT_NAVIGATION_POLICY_DECISION (decision));
    auto* request = webkit_navigation_action_get_request (action);
    const long id = nextDecisionId++;
    // The handler returns before the decision is made, so it needs its own reference to keep the
    // object alive until the decide command. TRUE without a use or ignore call is what makes the
    // navigation wait.
    g_object_ref (decision);
    heldDecisions[id] = decision;
    sendEvent ("navigate", "\"id\":" + std::to_string (id) + "," + field ("url", webkit_uri_request_get_uri (request)));
    return TRUE;
}

GtkWidget* createWindow (WebKitWebView*, WebKitNavigationAction* action, gpointer)
{
    // A page never opens a window of its own; the application decides where the address goes.
    auto* request = webkit_navigation_action_get_request (action);
    // Reports the same event as the new window branch of decidePolicy. The null returned below
    // means that no new view is created.
    sendEvent ("new_window", field ("url", webkit_uri_request_get_uri (request)));
    return nullptr;
}

void loadChanged (WebKitWebView* view, WebKitLoadEvent loadEvent, gpointer)
{
    // The earlier load stages are not reported. The history flags are read at this moment, so they
    // describe the list as it stands once this load has ended.
    if (loadEvent == WEBKIT_LOAD_FINISHED)
        sendEvent ("finished", field ("url", webkit_web_view_get_uri (view))
                                   + ",\"back\":" + (webkit_web_view_can_go_back (view) ? "true" : "false")
                                   + ",\"forward\":" + (webkit_web_view_can_go_forward (view) ? "true" : "false"));
}

gboolean loadFailed (WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer)
{
    // A load that was stopped, or cut short by a policy decision, is not a network failure.
    // Without this test a navigation that the application itself refused could come back to it as
    // load_failed.
    const bool cancelled = g_error_matches (error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)
                           || g_error_matches (error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);

    if (!cancelled)
        sendEvent ("load_failed", field ("url", uri) + "," + field ("error", error != nullptr ? error->message : ""));

    return TRUE; // no built-in error page
}

void webProcessTerminated (WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer)
{
    // Each reason other than the memory limit is reported as crashed.
    sendEvent ("web_process_terminated",
               field ("reason", reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory" : "crashed"));
}

void scriptMessage (WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer)
{
    // The value belongs to the result and is not released here, while the text made from it below
    // is a new copy and must be freed. Messages that are not strings are dropped; the bridge
    // script posts JSON text, which travels inside the event as one string.
    auto* value = webkit_javascript_result_get_js_value (result);

    if (value == nullptr || !jsc_value_is_string (value))
        return;

    auto* text = jsc_value_to_string (value);
    sendEvent ("message", field ("text", text));
    g_free (text);
}

void evaluated (GObject* source, GAsyncResult* asyncResult, gpointer data)
{
    // The evaluation id travels in the user data pointer itself, so there is nothing to allocate
    // or free for it.
    const long id = reinterpret_cast<long> (data);
    GError* error = nullptr;
    auto* value = webkit_web_view_evaluate_javascript_finish (WEBKIT_WEB_VIEW (source), asyncResult, &error);
    const std::string idField = "\"id\":" + std::to_string (id);

    // No value means that the evaluation failed, for example because the script threw. The event
    // is still sent with the same id, so the caller waiting for it gets an answer.
    if (value == nullptr)
    {
        sendEvent ("eval_result", idField + ",\"ok\":false," + field ("error", error != nullptr ? error->message : ""));

        if (error != nullptr)
            g_error_free (error);

        return;
    }

    // The type field keeps text and JSON apart: a script result of "5" is sent as type string, the
    // number 5 as type json, both with the result text 5.
    if (jsc_value_is_string (value))
    {
        auto* text = jsc_value_to_string (value);
        sendEvent ("eval_result", idField + ",\"ok\":true," + field ("type", "string") + "," + field ("result", text));
        g_free (text);
    }
    else
    {
        // Undefined and functions have no JSON form and are reported as null. The same fallback
        // covers a conversion that yields nothing, and g_free accepts a null pointer.
        auto* json = (jsc_value_is_undefined (value) || jsc_value_is_function (value)) ? nullptr : jsc_value_to_json (value, 0);
        sendEvent ("eval_result", idField + ",\"ok\":true," + field ("type", "json") + "," + field ("result", json != nullptr ? json : "null"));
        g_free (json);
    }

    // The finish call handed over a reference to the value, so it is released here, after the last
    // use.
    g_object_unref (value);
}

//==============================================================================
void makePrivateFolder (const std::string& path)
{
    if (path.empty())
        return;

    g_mkdir_with_parents (path.c_str(), 0700);
    // The mode given to g_mkdir_with_parents applies only to folders it creates; chmod also
    // restricts one that already existed to its owner.
    chmod (path.c_str(), 0700);
}

// Builds the view from the inside out: data manager, context, content manager and settings come
// first, because they are passed in when the view is constructed. The ready event is sent last,
// when the signals are connected and the window exists.
void createView (const Command& init)
{
    const auto dataFolder = text (init, "data_folder");
    makePrivateFolder (dataFolder);

    WebKitWebsiteDataManager* dataManager = nullptr;

    if (!dataFolder.empty())
    {
        const auto data = dataFolder + "/data", cache = dataFolder + "/cache";
        dataManager = webkit_website_data_manager_new ("base-data-directory", data.c_str(),
                                                       "base-cache-directory", cache.c_str(), nullptr);
    }
    else
    {
        // Without a data folder, site data stays in memory and ends with the process.
        dataManager = webkit_website_data_manager_new_ephemeral();
    }

    auto* context = webkit_web_context_new_with_website_data_manager (dataManager);

    // Cookies need their own file here, as the cookie manager keeps them in memory unless told
    // otherwise.
    if (!dataFolder.empty())
    {
        const auto cookies = dataFolder + "/cookies.sqlite";
        webkit_cookie_manager_set_persistent_storage (webkit_web_context_get_cookie_manager (context), cookies.c_str(),
                                                      WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    }

    auto* contentManager = webkit_user_content_manager_new();
    const auto scripts = init.lists.find ("user_scripts");

    if (scripts != init.lists.end())
    {
        for (const auto& source : scripts->second)
        {
            // Scripts are added in list order, which is the order they run in. Injection into the
            // top frame only keeps the bridge's token out of embedded frames.
            auto* script = webkit_user_script_new (source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
            webkit_user_content_manager_add_script (contentManager, script);
            // The content manager holds its own reference, so the one from creation is given up.
            webkit_user_script_unref (script);
        }
    }

    if (flag (init, "native_integration"))
    {
        // Connected before the handler is registered, so that no message can arrive between the
        // two steps unheard. The name is the one that the bootstrap script looks up under
        // window.webkit.messageHandlers.
        g_signal_connect (contentManager, "script-message-received::orvane", G_CALLBACK (scriptMessage), nullptr);
        webkit_user_content_manager_register_script_message_handler (contentManager, "orvane");
    }

    auto* settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy (settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_javascript_can_open_windows_automatically (settings, FALSE);
    webkit_settings_set_allow_file_access_from_file_urls (settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls (settings, FALSE);

    webView = WEBKIT_WEB_VIEW (g_object_new (WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                             contentManager, "settings", settings, nullptr));

    const auto background = text (init, "background");
    GdkRGBA colour { 0.118, 0.118, 0.118, 1.0 };

    // Eight hex digits in the order alpha, red, green, blue: ff1e1e1e gives alpha 1.0 and 30 /
    // 255, about 0.118, for each colour. A string of another length keeps the default above, which
    // is that same colour.
    if (background.size() == 8)
    {
        const auto argb = std::strtoul (background.c_str(), nullptr, 16);
        colour = { ((argb >> 16) & 0xff) / 255.0, ((argb >> 8) & 0xff) / 255.0, (argb & 0xff) / 255.0,
                   ((argb >> 24) & 0xff) / 255.0 };
    }

    webkit_web_view_set_background_color (webView, &colour);

    // Connected before ready is sent and before a load command can be handled, so the first
    // navigation already passes through decidePolicy.
    g_signal_connect (webView, "decide-policy", G_CALLBACK (decidePolicy), nullptr);
    g_signal_connect (webView, "create", G_CALLBACK (createWindow), nullptr);
    g_signal_connect (webView, "load-changed", G_CALLBACK (loadChanged), nullptr);
    g_signal_connect (webView, "load-failed", G_CALLBACK (loadFailed), nullptr);
    g_signal_connect (webView, "web-process-terminated", G_CALLBACK (webProcessTerminated), nullptr);

    // Id 0 creates the plug outside any socket; the application embeds it later by the window id
    // in the ready event.
    auto* plug = gtk_plug_new (0);
    gtk_container_add (GTK_CONTAINER (plug), GTK_WIDGET (webView));
    gtk_widget_show_all (plug);

    sendEvent ("ready", "\"window\":" + std::to_string (static_cast<unsigned long> (gtk_plug_get_id (GTK_PLUG (plug)))));
}

void handleCommand (const std::string& line)
{
    Command command;

    // A line that does not parse is dropped whole and no reply is sent.
    if (!CommandReader (line).read (command))
        return;

    const auto cmd = text (command, "cmd");

    // A second init matches no branch, so the existing view stays. The quit command is tested
    // before the null check and therefore works without a view.
    if (cmd == "init" && webView == nullptr)
        createView (command);
    else if (cmd == "quit")
        gtk_main_quit();
    else if (webView == nullptr)
        ; // nothing to drive yet
    else if (cmd == "load")
        webkit_web_view_load_uri (webView, text (command, "url").c_str());
    else if (cmd == "back")
        webkit_web_view_go_back (webView);
    else if (cmd == "forward")
        webkit_web_view_go_forward (webView);
    else if (cmd == "reload")
        webkit_web_view_reload (webView);
    else if (cmd == "eval")
    {
        const auto id = static_cast<long> (number (command, "id"));
        const auto script = text (command, "script");
        webkit_web_view_evaluate_javascript (webView, script.c_str(), -1, nullptr, nullptr, nullptr, evaluated,
                                             reinterpret_cast<gpointer> (id));
    }
    else if (cmd == "decide")
    {
        const auto id = static_cast<long> (number (command, "id"));
        auto found = heldDecisions.find (id);

        // An id that is unknown or already answered is ignored.
        if (found != heldDecisions.end())
        {
            if (flag (command, "allow"))
                webkit_policy_decision_use (found->second);
            else
                webkit_policy_decision_ignore (found->second);

            // Gives back the reference taken in decidePolicy. Erasing the entry with it keeps the
            // cleanup in main from answering and releasing the decision again.
            g_object_unref (found->second);
            heldDecisions.erase (found);
        }
    }
}

gboolean stdinReady (gint fd, GIOCondition condition, gpointer)
{
    char buffer[65536];
    // One read per call, since the main loop calls again while input remains. A hang-up without
    // readable data counts as 0 bytes, the same as end of input.
    const auto count = (condition & G_IO_IN) != 0 ? read (fd, buffer, sizeof (buffer)) : 0;

    if (count <= 0)
    {
        // The application went away: nothing drives this view any more.
        gtk_main_quit();
        return G_SOURCE_REMOVE;
    }

    stdinBuffer.append (buffer, static_cast<size_t> (count));

    // One read may bring several commands or part of one. After {"cmd":"back"}, a newline and
    // {"cm, the first is handled and {"cm stays in the buffer for the next read.
    for (auto newline = stdinBuffer.find ('\n'); newline != std::string::npos; newline = stdinBuffer.find ('\n'))
    {
        const auto line = stdinBuffer.substr (0, newline);
        // Removed before the command is handled, so the buffer always starts at the next unhandled
        // line.
        stdinBuffer.erase (0, newline + 1);

        if (!line.empty())
            handleCommand (line);
    }

    return G_SOURCE_CONTINUE;
}
} // namespace

int main (int argc, char** argv)
{
    // Software rendering: the view lives inside another program's X window, often on a virtual display.
    setenv ("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
    // The last argument 0 keeps a value that is already set in the environment.
    setenv ("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
    // Must come before GTK is initialised, since that is when the display is opened. GtkPlug
    // exists only for X11, so another backend could not host the window.
    gdk_set_allowed_backends ("x11");

    if (!gtk_init_check (&argc, &argv))
    {
        // The application learns of the failure through the same line protocol, although no view
        // exists yet.
        sendEvent ("failed", field ("error", "no display"));
        return 1;
    }

    // Commands are read inside the GTK main loop, so they and the WebKit callbacks run on one
    // thread and share the globals above without locks. Watching for hang-up and error as well
    // lets the program end when the application closes its pipe.
    g_unix_fd_add (STDIN_FILENO, static_cast<GIOCondition> (G_IO_IN | G_IO_HUP | G_IO_ERR), stdinReady, nullptr);
    gtk_main();

    // Navigations still waiting at exit are refused, and their references released, because no
    // answer can come any more.
    for (auto& held : heldDecisions)
    {
        webkit_policy_decision_ignore (held.second);
        g_object_unref (held.second);
    }

    return 0;
}
