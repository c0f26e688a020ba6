#pragma once

#include "ui/browser/WebKitView.h"

#include <vector>

namespace testsupport
{
/** A web view back end that loads nothing: it records what the view asks of the page, and a test
    plays the page's side (navigations, finished loads, probe answers, a dying process). */
class FakeWebView final : public WebKitView::Backend
{
public:
    FakeWebView (WebKitView& view, const WebKitView::Options& options);
    ~FakeWebView() override;

    void load (const juce::String& url) override { loads.add (url); }
    void goBack() override { ++backs; }
    void goForward() override { ++forwards; }
    void reload() override { ++reloads; }
    void evaluate (int requestId, const juce::String& script) override { evaluations.push_back ({ requestId, script }); }
    void answerNavigation (juce::int64 id, bool allow) override { answers.push_back ({ id, allow }); }

    /** Answers the oldest evaluation still waiting; false when none waits. */
    bool answerNextEvaluation (bool ok, const juce::var& result);

    /** The live fakes, oldest first. */
    static std::vector<FakeWebView*>& all();
    static FakeWebView* newest() { return all().empty() ? nullptr : all().back(); }
    static void install();

    WebKitView& view;
    WebKitView::Options options;
    juce::StringArray loads;
    std::vector<std::pair<int, juce::String>> evaluations;
    std::vector<std::pair<juce::int64, bool>> answers;
    int backs = 0, forwards = 0, reloads = 0;
};
} // namespace testsupport
