/*
 * Follows the media on the current page and turns it, together with the In and Out marks, into a
 * capture range for the sampler. A script run in the page, either from probeTick or once through
 * probeMediaThen, reports address, position and duration, and applyMediaProbeResult stores them in
 * mediaState. The marks belong to one media key, and checkMediaKey drops them when that key
 * changes. getSamplerCaptureSelection combines marks, mediaState and the address, and
 * sendToSampler passes the result on.
 */
#include "ui/browser/StudioBrowserComponent.h"

#include "engine/pads/UrlStartTime.h"
#include "util/Json.h"
#include "util/ThreadChecks.h"

namespace
{
// Page values can be NaN, infinite or negative; those become 0, which the capture code reads as
// "not known".
double positiveFinite (const juce::var& value)
{
    const auto number = static_cast<double> (value);
    return std::isfinite (number) && number > 0.0 ? number : 0.0;
}

double roundToTenth (double seconds) { return std::round (seconds * 10.0) / 10.0; }
} // namespace

juce::String StudioBrowserComponent::mediaProbeScript()
{
    // Picks one element by rank: 4 playing, visible and with a duration, 3 playing out of view, 2
    // visible and loaded, 1 any known time or duration, 0 ignored. Equal ranks go to the one
    // nearest the viewport centre, and an element with hardly any box gets distance 1e17, so it
    // loses such ties to one with a box. An infinite duration counts as 0, so a live stream
    // reaches rank 2 at most. After an exception href is empty, which leaves the stored address
    // alone.
    return R"JS((function () {
  try {
    var href = (window.location && window.location.href) ? String(window.location.href) : "";
    var w = window.innerWidth || (document.documentElement && document.documentElement.clientWidth) || 1;
    var h = window.innerHeight || (document.documentElement && document.documentElement.clientHeight) || 1;
    var cx = w / 2, cy = h / 2;
    var best = null, bestRank = 0, bestDistance = 0;
    var elements = Array.prototype.slice.call(document.querySelectorAll("video, audio"));
    elements.forEach(function (el) {
      var t = Number(el.currentTime), d = Number(el.duration);
      if (!isFinite(t) || t < 0) t = 0;
      if (!isFinite(d) || d < 0) d = 0;
      var visible = false, distance = 1e17;
      var r = el.getBoundingClientRect ? el.getBoundingClientRect() : null;
      if (r && r.width > 4 && r.height > 4) {
        var iw = Math.min(r.right, w) - Math.max(r.left, 0);
        var ih = Math.min(r.bottom, h) - Math.max(r.top, 0);
        visible = iw > 4 && ih > 4;
        var ex = r.left + r.width / 2, ey = r.top + r.height / 2;
        distance = Math.sqrt((ex - cx) * (ex - cx) + (ey - cy) * (ey - cy));
      }
      var playing = !el.paused && !el.ended;
      var rank = 0;
      if (playing && visible && d > 0) rank = 4;
      else if (playing && d > 0) rank = 3;
      else if (visible && el.readyState >= 1 && (d > 0 || t > 0)) rank = 2;
      else if (t > 0 || d > 0) rank = 1;
      if (rank === 0) return;
      if (best === null || rank > bestRank || (rank === bestRank && distance < bestDistance)) {
        best = { t: t, d: d }; bestRank = rank; bestDistance = distance;
      }
    });
    if (best) return JSON.stringify({ href: href, hasVideo: true, currentTime: best.t, duration: best.d });
    return JSON.stringify({ href: href, hasVideo: false, currentTime: 0, duration: 0 });
  } catch (e) {
    return JSON.stringify({ href: "", hasVideo: false, currentTime: 0, duration: 0 });
  }
})())JS";
}

void StudioBrowserComponent::probeTick()
{
    if (browserView == nullptr)
    {
        // Without a view there is nothing to poll, and no reply will come to clear the flag.
        stopTimer();
        probeInFlight = false;
        return;
    }

    // One probe at a time, so a page that answers slowly doesn't gather a queue of scripts.
    if (probeInFlight)
        return;

    probeInFlight = true;
    juce::WeakReference<StudioBrowserComponent> weak (this);
    browserView->evaluateJavascript (mediaProbeScript(), [weak] (bool ok, const juce::var& result)
    {
        if (weak == nullptr)
            return;

        // Cleared before ok is looked at; a failed script would otherwise block every later tick.
        weak->probeInFlight = false;

        if (!ok)
            return;

        // The script returns JSON text, but a result that arrives as an object is turned back into
        // text, so one parser serves both.
        if (result.isString())
            weak->applyMediaProbeResult (result.toString());
        else if (result.getDynamicObject() != nullptr)
            weak->applyMediaProbeResult (util::toJson (result));
    });
}

// Refreshes mediaState and then runs the continuation. With no web page to ask it runs at once,
// inside this call; otherwise it runs after the reply. It does not touch probeInFlight, so it can
// overlap a timer probe.
void StudioBrowserComponent::probeMediaThen (std::function<void()> continuation)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (continuation == nullptr)
        return;

    if (isSandboxMode() || !attached || browserView == nullptr)
    {
        continuation();
        return;
    }

    juce::WeakReference<StudioBrowserComponent> weak (this);
    browserView->evaluateJavascript (mediaProbeScript(), [weak, continuation] (bool ok, const juce::var& result)
    {
        if (weak == nullptr)
            return;

        if (ok && result.isString())
            weak->applyMediaProbeResult (result.toString());
        else if (ok && result.getDynamicObject() != nullptr)
            weak->applyMediaProbeResult (util::toJson (result));

        // Also runs when the script failed, with mediaState as it last was. It is skipped only
        // when the component has gone.
        continuation();
    });
}

void StudioBrowserComponent::applyMediaProbeResult (const juce::String& text)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto trimmed = text.trim();

    if (trimmed.isEmpty())
        return;

    const auto parsed = trimmed.startsWithChar ('{') ? util::parseJson (trimmed) : juce::var();

    // Text that doesn't parse to an object is tried as a plain page address; handlePageUrl ignores
    // it if it isn't acceptable.
    if (parsed.getDynamicObject() == nullptr)
    {
        handlePageUrl (trimmed);
        return;
    }

    const auto href = parsed.getProperty ("href", {}).toString().trim();

    // The address must go first: a new media key makes checkMediaKey reset mediaState, which would
    // wipe the values stored below.
    if (href.isNotEmpty())
        handlePageUrl (href);

    mediaState.hasMedia = static_cast<bool> (parsed.getProperty ("hasVideo", false));
    mediaState.currentTime = positiveFinite (parsed.getProperty ("currentTime", 0.0));
    mediaState.duration = positiveFinite (parsed.getProperty ("duration", 0.0));
}

// Callers that lay out the component themselves afterwards pass relayout as false.
void StudioBrowserComponent::checkMediaKey (const juce::String& address, bool relayout)
{
    const auto key = mediaKeyForAddress (address);

    // An empty old key means no media was tracked yet, so marks already set are kept.
    if (mediaKey.isNotEmpty() && key != mediaKey)
    {
        if (hasIn || hasOut)
        {
            hasIn = hasOut = false;
            inTime = outTime = 0.0;
            updateMarkButtons (relayout);
        }

        // Otherwise the old position and duration would be applied to the new page until the next
        // probe.
        mediaState = {};
    }

    mediaKey = key;
}

// Rounded to tenths, so 83.27 gives 83.3. Without known media it falls back to the start time
// written in the address.
double StudioBrowserComponent::currentMediaTime() const
{
    if (mediaState.hasMedia)
        return juce::jmax (0.0, roundToTenth (mediaState.currentTime));

    return parseUrlStartTime (currentAddress()).seconds;
}

void StudioBrowserComponent::markIn()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto t = currentMediaTime();
    inTime = t;
    hasIn = true;

    // An Out at or before the new In can't end a range: with Out at 40, marking In at 45 clears
    // the Out.
    if (hasOut && t >= outTime)
    {
        hasOut = false;
        outTime = 0.0;
    }

    updateMarkButtons (true);
}

void StudioBrowserComponent::markOut()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    outTime = currentMediaTime();
    // With In at 30 and Out at 10, getSamplerCaptureSelection ignores the Out and starts from the
    // In.
    hasOut = true; // an Out before the In is taken as it is
    updateMarkButtons (true);
}

void StudioBrowserComponent::clearMarks (bool relayout)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (!hasIn && !hasOut)
        return;

    hasIn = hasOut = false;
    inTime = outTime = 0.0;
    updateMarkButtons (relayout);
}

void StudioBrowserComponent::updateMarkButtons (bool relayout)
{
    const auto inText = hasIn ? "In " + formatMediaTime (inTime) : juce::String ("In");
    const auto outText = hasOut ? "Out " + formatMediaTime (outTime) : juce::String ("Out");
    // Compared before the texts are replaced. Only a changed label can need another layout, while
    // a colour change needs just the repaint below.
    const bool changed = inButton.getButtonText() != inText || outButton.getButtonText() != outText;
    inButton.setButtonText (inText);
    outButton.setButtonText (outText);

    const auto colour = [] (juce::TextButton& button, bool set, juce::uint32 on, juce::uint32 onText)
    {
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (set ? on : 0xff2d2d30));
        button.setColour (juce::TextButton::textColourOffId, juce::Colour (set ? onText : 0xffa6a6b2));
    };
    colour (inButton, hasIn, 0x4700d4aa, 0xff18f0c8);
    colour (outButton, hasOut, 0x47ffb74d, 0xffffb74d);

    if (relayout && changed && !getBounds().isEmpty())
        resized();

    inButton.repaint();
    outButton.repaint();
}

juce::String StudioBrowserComponent::formatMediaTime (double seconds)
{
    if (!std::isfinite (seconds) || seconds <= 0.0)
        seconds = 0.0;

    // The 0.05 keeps a value just under a whole second from showing one second less: 59.96 becomes
    // 60.01 and reads "1:00", while 59.9 still reads "0:59". With hours, 3725 reads "1:02:05".
    const auto total = (juce::int64) std::floor (seconds + 0.05);
    const auto h = total / 3600, m = (total % 3600) / 60, s = total % 60;

    if (h <= 0)
        return juce::String (m) + ":" + juce::String (s).paddedLeft ('0', 2);

    return juce::String (h) + ":" + juce::String (m).paddedLeft ('0', 2) + ":" + juce::String (s).paddedLeft ('0', 2);
}

StudioBrowserComponent::SamplerCaptureSelection StudioBrowserComponent::getSamplerCaptureSelection() const
{
    SamplerCaptureSelection selection;
    selection.url = currentAddress().trim();
    const double duration = mediaState.hasMedia && mediaState.duration > 0.0 ? mediaState.duration : 0.0;
    selection.durationSeconds = duration;

    // A full pair of marks wins over everything else. Its length is held between 2 and 120
    // seconds: In 10 and Out 11 gives 2, In 10 and Out 200 gives 120.
    if (hasIn && hasOut && inTime < outTime)
    {
        selection.startSeconds = juce::jmax (inTime, 0.0);
        selection.lengthSeconds = juce::jlimit (2.0, 120.0, outTime - inTime);
        return selection;
    }

    double start = 0.0;

    if (hasIn)
        start = juce::jmax (inTime, 0.0);
    else if (mediaState.hasMedia && mediaState.currentTime > 0.5)
        start = roundToTenth (mediaState.currentTime);
    else
        start = juce::jmax (0.0, parseUrlStartTime (selection.url).seconds);

    selection.startSeconds = start;
    // Takes what is left of the media, up to 30 seconds: duration 100 and start 90 gives 10,
    // duration 200 and start 20 gives 30. An unknown duration is 0 here and gives 30.
    selection.lengthSeconds = duration > start + 0.05 ? juce::jmax (2.0, juce::jmin (30.0, duration - start)) : 30.0;
    return selection;
}

void StudioBrowserComponent::sendToSampler()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto selection = getSamplerCaptureSelection();

    // A page that did not load has no media to grab.
    if (! isSandboxMode() && lastError.startsWith (webLoadErrorLead))
    {
        if (onStatusMessage)
            onStatusMessage ("Nothing sent to Live Sampler: the page did not load ("
                                 + lastError.substring (webLoadErrorLead.length()) + ")",
                             true);

        return;
    }

    // An empty address sends nothing and gives no message.
    if (selection.url.isNotEmpty() && onSendToSampler)
        onSendToSampler (selection);
}

// A right click on a mark button clears that mark alone; the other one stays.
void StudioBrowserComponent::mouseDown (const juce::MouseEvent& event)
{
    if (!event.mods.isRightButtonDown())
        return;

    if (event.eventComponent == &inButton)
    {
        hasIn = false;
        inTime = 0.0;
        updateMarkButtons (true);
    }
    else if (event.eventComponent == &outButton)
    {
        hasOut = false;
        outTime = 0.0;
        updateMarkButtons (true);
    }
}

void StudioBrowserComponent::MarkButton::clicked (const juce::ModifierKeys& modifiers)
{
    // Stored before the base class call, so whatever that call triggers can already see which kind
    // of click it was.
    popupClick = modifiers.isPopupMenu();
    juce::TextButton::clicked (modifiers);
}
