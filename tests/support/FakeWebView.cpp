/*
 * Stands in for a web view's back end and keeps a shared list of the live fakes, which each one
 * joins when built and leaves when destroyed, so a test can reach those the installed factory
 * made.
 */
#include "support/FakeWebView.h"

#include <algorithm>

namespace testsupport
{
FakeWebView::FakeWebView (WebKitView& v, const WebKitView::Options& o) : view (v), options (o) { all().push_back (this); }

FakeWebView::~FakeWebView()
{
    auto& live = all();
    live.erase (std::remove (live.begin(), live.end(), this), live.end());
}

bool FakeWebView::answerNextEvaluation (bool ok, const juce::var& result)
{
    if (evaluations.empty())
        return false;

    // The entry goes before the view is told, as its handler may ask for another evaluation and so
    // change the vector.
    const auto id = evaluations.front().first;
    evaluations.erase (evaluations.begin());
    view.handleEvaluationResult (id, ok, result);
    return true;
}

std::vector<FakeWebView*>& FakeWebView::all()
{
    static std::vector<FakeWebView*> live;
    return live;
}

void FakeWebView::install()
{
    WebKitView::setBackendFactory ([] (WebKitView& view, const WebKitView::Options& options)
                                   { return std::make_unique<FakeWebView> (view, options); });
}
} // namespace testsupport
