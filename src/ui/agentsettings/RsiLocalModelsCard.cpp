/*
 * The card moves values between its controls and the backend in both directions. Settings
 * snapshots fill the controls silently, while saving reads them back, limited to their ranges, and
 * sends them through the host as JSON text. The distillation opt-in, status refresh, rollback and
 * export are JSON-RPC calls, made only when the host has a client. Their replies come back through
 * replyHandler, which guards against a card that is gone by then. Model status is kept in member
 * fields, from which updateStatusLabel rebuilds one line of text.
 */
#include "ui/agentsettings/RsiLocalModelsCard.h"

#include "backend/JsonFields.h"
#include "ui/agentsettings/AgentSettingsLook.h"
#include "util/LeadingInteger.h"

namespace
{
// The limit applies to a cap from a snapshot as well as to a typed one, and it fits an int.
constexpr int maxTokenCap = 100000000;

// A missing, null or blank version becomes "none", the same text the fields start with.
juce::String versionText (const juce::var& value)
{
    const auto text = (value.isVoid() || value.isUndefined()) ? juce::String() : value.toString().trim();
    return text.isNotEmpty() ? text : juce::String ("none");
}

// Whole numbers of a var; doubles beyond the int range saturate instead of wrapping.
juce::int64 wholeNumber (const juce::var& value)
{
    // Casting a double outside the int64 range is undefined in C++, so the value is limited first:
    // 3.0e20 becomes 9.0e18, which the callers then cut to their own ranges. A fraction is
    // dropped, so 2.9 gives 2.
    if (value.isDouble())
        return (juce::int64) juce::jlimit (-9.0e18, 9.0e18, static_cast<double> (value));
    return static_cast<juce::int64> (value);
}
} // namespace

// The reference is bound to what hostPtr holds, so hostPtr must not be null and must stay declared
// before host: members are initialised in the order of their declaration.
RsiLocalModelsCard::RsiLocalModelsCard (SettingsCardHostPtr hostToUse) : hostPtr (std::move (hostToUse)), host (*hostPtr)
{
    styleSettingsLabel (bestOfNLabel, "Local Best-of-N:", 11.5f, true, SettingsColours::text);
    // Each item's id equals the number it stands for, so loading and saving use the id directly as
    // the setting's value.
    bestOfNCombo.addItem ("1", 1);
    bestOfNCombo.addItem ("2 (Default)", 2);
    bestOfNCombo.addItem ("3", 3);
    bestOfNCombo.addItem ("4", 4);
    bestOfNCombo.setSelectedId (2, juce::dontSendNotification);
    hardGateToggle.setToggleState (true, juce::dontSendNotification);
    styleSettingsLabel (usdLabel, "Daily USD Cap ($):", 11.5f, false, SettingsColours::text);
    styleSettingsTextEditor (usdEditor, "2.00");
    usdEditor.setText ("2.00", juce::dontSendNotification);
    styleSettingsLabel (tokenLabel, "Daily Token Cap:", 11.5f, false, SettingsColours::text);
    styleSettingsTextEditor (tokenEditor, "250000");
    tokenEditor.setText ("250000", juce::dontSendNotification);
    styleSettingsButton (saveButton, true);
    styleSettingsLabel (allowlistLabel, "Per-Provider ToS Allowlist (all OFF by default):", 11.0f, true,
                        SettingsColours::dimmed);
    styleSettingsLabel (statusLabel, {}, 11.5f, true, SettingsColours::dimmed);
    statusLabel.setJustificationType (juce::Justification::centredLeft);
    for (auto* b : { &refreshButton, &rollbackButton, &exportButton })
        styleSettingsButton (*b, false);

    for (auto* c : std::initializer_list<juce::Component*> { &bestOfNLabel, &bestOfNCombo, &hardGateToggle, &usdLabel,
                                                            &usdEditor, &tokenLabel, &tokenEditor, &saveButton,
                                                            &distillToggle, &allowlistLabel })
        addAndMakeVisible (c);

    // Toggle i belongs to providerIds[i]. Loading, buildAllowlist and the layout rely on this
    // shared index, so the toggles must be created in this order, one for each id.
    for (const auto& id : providerIds)
    {
        auto* toggle = providerToggles.add (new juce::ToggleButton (id));
        // A click on one provider sends the whole opt-in again, with the main switch and the
        // complete allowlist.
        toggle->onClick = [this] { sendDistillOptIn(); };
        addAndMakeVisible (toggle);
    }

    for (auto* c : std::initializer_list<juce::Component*> { &statusLabel, &refreshButton, &rollbackButton, &exportButton })
        addAndMakeVisible (c);

    for (auto* t : { &hardGateToggle, &distillToggle })
        t->setColour (juce::ToggleButton::textColourId, SettingsColours::text);
    for (auto* t : providerToggles)
        t->setColour (juce::ToggleButton::textColourId, SettingsColours::text);

    saveButton.onClick = [this] { saveRsiSettings(); };
    distillToggle.onClick = [this] { sendDistillOptIn(); };
    refreshButton.onClick = [this] { refreshStatus(); };
    rollbackButton.onClick = [this] { rollbackCheckpoint(); };
    exportButton.onClick = [this] { exportDistillBundle(); };

    updateStatusLabel();
}

// A key that is absent leaves its control as it is, so a partial object is fine. The controls are
// set without notification, and a toggle's onClick, which would send an opt-in, does not run.
void RsiLocalModelsCard::setSettings (const juce::var& rsi)
{
    if (! jsonfields::isObject (rsi))
        return;

    // The combo box has only the ids 1 to 4, and an unknown id would clear the selection. A value
    // of 9 therefore selects 4, and 0 selects 1.
    if (jsonfields::has (rsi, "rsi_fast_local_best_of_n"))
        bestOfNCombo.setSelectedId ((int) juce::jlimit<juce::int64> (1, 4, wholeNumber (rsi["rsi_fast_local_best_of_n"])),
                                    juce::dontSendNotification);
    if (jsonfields::has (rsi, "rsi_fast_frontier_hard_gate_only"))
        hardGateToggle.setToggleState ((bool) rsi["rsi_fast_frontier_hard_gate_only"], juce::dontSendNotification);
    if (jsonfields::has (rsi, "rsi_daily_usd_cap"))
        usdEditor.setText (juce::String (juce::jlimit (0.0, 1000.0, (double) rsi["rsi_daily_usd_cap"]), 2),
                           juce::dontSendNotification);
    if (jsonfields::has (rsi, "rsi_daily_token_cap"))
        tokenEditor.setText (
            juce::String (juce::jlimit<juce::int64> (0, maxTokenCap, wholeNumber (rsi["rsi_daily_token_cap"]))),
            juce::dontSendNotification);
    if (jsonfields::has (rsi, "rsi_frontier_distill_opt_in"))
        distillToggle.setToggleState ((bool) rsi["rsi_frontier_distill_opt_in"], juce::dontSendNotification);

    // The allowlist is applied as a whole: once it is an object, a provider it does not name is
    // switched off. If it is missing or not an object, the toggles keep their states.
    const auto allowlist = rsi.getProperty ("rsi_distill_provider_allowlist", {});
    if (jsonfields::isObject (allowlist))
        for (int i = 0; i < providerIds.size(); ++i)
            providerToggles[i]->setToggleState ((bool) allowlist.getProperty (juce::Identifier (providerIds[i]), false),
                                                juce::dontSendNotification);
}

void RsiLocalModelsCard::setModelStatus (const juce::var& value)
{
    auto status = value;
    // A reply wraps the status in "result" and a snapshot section does not; after this step both
    // are read the same way. Input that is no object in either form changes nothing.
    if (jsonfields::isObject (status.getProperty ("result", {})))
        status = status.getProperty ("result", {});

    if (! jsonfields::isObject (status))
        return;

    if (jsonfields::has (status, "active_version"))
        activeVersion = versionText (status["active_version"]);
    if (jsonfields::has (status, "previous_stable_version"))
        previousStableVersion = versionText (status["previous_stable_version"]);
    if (jsonfields::has (status, "rolling_failure_rate"))
        rollingFailureRate = juce::jlimit (0.0, 1.0, (double) status["rolling_failure_rate"]);

    // The watchdog section is read after the top level, so its failure rate wins when both are
    // present: 0.10 above and 0.20 here show as 20.0%.
    const auto watchdog = status.getProperty ("watchdog", {});
    if (jsonfields::isObject (watchdog))
    {
        if (jsonfields::has (watchdog, "rolling_failure_rate"))
            rollingFailureRate = juce::jlimit (0.0, 1.0, (double) watchdog["rolling_failure_rate"]);
        if (jsonfields::has (watchdog, "turns_recorded"))
            turnsRecorded = (int) juce::jlimit<juce::int64> (0, INT32_MAX, wholeNumber (watchdog["turns_recorded"]));
        // The counts are limited before the narrowing to int so that a huge number cannot wrap,
        // and the window is at least 1.
        if (jsonfields::has (watchdog, "window_size"))
            windowSize = (int) juce::jlimit<juce::int64> (1, INT32_MAX, wholeNumber (watchdog["window_size"]));
        if (jsonfields::has (watchdog, "failures_in_window"))
            failuresInWindow = (int) juce::jlimit<juce::int64> (0, INT32_MAX, wholeNumber (watchdog["failures_in_window"]));
    }

    updateStatusLabel();
}

// The line is built from the stored fields, so values a partial status did not carry keep showing
// their last state. A rate of 0.08 with 2 failures in 25 turns ends in "Rolling 25-Turn Fail: 8.0%
// (2/25)".
void RsiLocalModelsCard::updateStatusLabel()
{
    juce::String text;
    text << "Model Registry | Active: " << activeVersion << " | Prev Stable: " << previousStableVersion << " | Rolling "
         << windowSize << "-Turn Fail: " << juce::String (rollingFailureRate * 100.0, 1) << "%";

    // Before the first recorded turn the count is left out, as "0/0" would say nothing.
    if (turnsRecorded > 0)
        text << " (" << failuresInWindow << "/" << turnsRecorded << ")";

    statusLabel.setText (text, juce::dontSendNotification);
}

// Text that does not begin like a number gives 0.0, and the result is kept within 0 to 1000: ".5"
// gives 0.5, "-3" gives 0.0, "5000" gives 1000.0 and "$5" gives 0.0.
double RsiLocalModelsCard::parseUsdCap() const
{
    const auto text = usdEditor.getText().trim();
    const juce::juce_wchar first = text[0];
    // On empty text the first character is 0, which matches nothing here. The test also keeps
    // words such as "inf" and "nan" from being parsed as numbers.
    const bool startsWithNumber = juce::CharacterFunctions::isDigit (first)
                                  || ((first == '-' || first == '+' || first == '.')
                                      && text.length() > 1
                                      && (juce::CharacterFunctions::isDigit (text[1]) || text[1] == '.'));
    const double value = startsWithNumber ? text.getDoubleValue() : 0.0;
    // A value that is not finite becomes 0.0, not the upper limit, so an overflowing entry does
    // not turn into the largest cap.
    return std::isfinite (value) ? juce::jlimit (0.0, 1000.0, value) : 0.0;
}

int RsiLocalModelsCard::parseTokenCap() const
{
    // A negative number becomes 0, and one above maxTokenCap becomes that limit.
    return juce::jlimit (0, maxTokenCap, util::parseLeadingInteger (tokenEditor.getText().trim()));
}

// Each provider is written with true or false, including those switched off, so the receiver gets
// a full map and not just the enabled names. The returned var owns the new object.
juce::var RsiLocalModelsCard::buildAllowlist() const
{
    auto* object = new juce::DynamicObject();
    for (int i = 0; i < providerIds.size(); ++i)
        object->setProperty (juce::Identifier (providerIds[i]), providerToggles[i]->getToggleState());
    return juce::var (object);
}

// Sends the same keys that setSettings reads, so a key renamed here must be renamed there too. The
// typed caps go out already limited, while the editors keep the text as typed.
void RsiLocalModelsCard::saveRsiSettings()
{
    const int selected = bestOfNCombo.getSelectedId();
    // The id is 0 when nothing is selected, and 1 is then sent.
    const auto rsi = settingsObject ({ { "rsi_fast_local_best_of_n", selected == 0 ? 1 : juce::jlimit (1, 4, selected) },
                                       { "rsi_fast_frontier_hard_gate_only", hardGateToggle.getToggleState() },
                                       { "rsi_daily_usd_cap", parseUsdCap() },
                                       { "rsi_daily_token_cap", parseTokenCap() },
                                       { "rsi_frontier_distill_opt_in", distillToggle.getToggleState() },
                                       { "rsi_distill_provider_allowlist", buildAllowlist() } });

    // The confirmation goes first, so that an opt-in reply (an offline one comes at once) replaces it.
    if (host.canSendUpdates())
    {
        host.onSettingsUpdate (settingsJsonText (settingsObject ({ { "rsi", rsi } })));
        host.showStatus ("Saved RSI fast-loop & distillation settings.", SettingsColours::success);
    }
    else
    {
        host.showStatus (settingsNotSentText, SettingsColours::error);
    }

    // The opt-in is part of the saved object and is also sent as its own call. This happens even
    // when the settings could not be sent, since the call depends on the client alone.
    sendDistillOptIn();
}

JsonRpcCallback RsiLocalModelsCard::replyHandler (const juce::String& failurePrefix, SuccessText onSuccess)
{
    // The reply may arrive after the card is destroyed. The weak reference is then null and the
    // reply is dropped, where a captured this would dangle.
    juce::WeakReference<RsiLocalModelsCard> self (this);
    return [self, failurePrefix, onSuccess] (const JsonRpcResponse& r)
    {
        if (auto* card = self.get())
        {
            // onSuccess runs only for a good reply, so after a failed call the card keeps the
            // model status it showed before.
            if (r.ok)
                card->host.showStatus (onSuccess (*card, r.result), SettingsColours::success);
            else
                card->host.showStatus (failurePrefix + r.errorMessage, SettingsColours::warning);
        }
    };
}

JsonRpcCallback RsiLocalModelsCard::modelStatusReply (const juce::String& failurePrefix, const juce::String& successText)
{
    // The inner callback outlives this call, so it holds its own copy of the text. It updates the
    // card before returning the text, so the status line reports success after the new versions
    // are in place.
    return replyHandler (failurePrefix,
                         [successText] (RsiLocalModelsCard& card, const juce::var& result)
                         {
                             card.setModelStatus (result);
                             return successText;
                         });
}

// The allowlist goes along even when the opt-in is off. Without a client nothing is sent and no
// message appears.
void RsiLocalModelsCard::sendDistillOptIn()
{
    const bool optIn = distillToggle.getToggleState();
    const auto allowlist = buildAllowlist();

    if (host.client() == nullptr)
        return;

    // The text follows the toggle as it is when the reply comes.
    host.client()->setDistillOptIn (optIn, allowlist,
                                    replyHandler ("Distillation opt-in RPC error: ",
                                                  [] (RsiLocalModelsCard& card, const juce::var&) -> juce::String
                                                  {
                                                      return card.distillToggle.getToggleState()
                                                                 ? "Frontier distillation opt-in enabled (per-provider ToS allowlist applied)."
                                                                 : "Frontier distillation disabled (local-only mode).";
                                                  }));
}

void RsiLocalModelsCard::refreshStatus()
{
    // The status can come by two independent routes, the host's request callback and the RPC call.
    // Either may be unavailable without stopping the other.
    if (host.onModelStatusRequest != nullptr)
        host.onModelStatusRequest();

    if (host.client() != nullptr)
        host.client()->getModelStatus ({}, modelStatusReply ("Model registry status error: ",
                                                             "Refreshed local GGUF model registry status."));
}

void RsiLocalModelsCard::rollbackCheckpoint()
{
    // The reply is read as a model status, so the versions shown change only if it carries them.
    if (host.client() != nullptr)
        host.client()->rollbackCheckpoint ("manual", {},
                                           modelStatusReply ("Model rollback error: ", "Rolled back local GGUF model checkpoint."));
}

void RsiLocalModelsCard::exportDistillBundle()
{
    if (host.client() != nullptr)
        host.client()->exportDistillBundle ({}, "filter", {},
                                            replyHandler ("Bundle export error: ",
                                                          [] (RsiLocalModelsCard&, const juce::var& result)
                                                          {
                                                              // A reply without a directory still counts as a
                                                              // success and gets the shorter message.
                                                              const auto dir = jsonfields::text (result, "output_dir");
                                                              return dir.isNotEmpty() ? "Exported distillation bundle -> " + dir
                                                                                      : juce::String ("Exported distillation bundle.");
                                                          }));
}

void RsiLocalModelsCard::paint (juce::Graphics& g)
{
    paintSettingsCard (g, getWidth(), getHeight());
}

// Rows are placed from top to bottom with y as the cursor, inside a margin of 8. At the preferred
// height of 238 the lower limit is 230 and the last row ends at 218, so a new row needs a larger
// preferredHeight.
void RsiLocalModelsCard::resized()
{
    const int W = juce::jmax (0, getWidth() - 16);
    const int right = 8 + W;
    const int bottom = 8 + juce::jmax (0, getHeight() - 16);
    int y = 8;

    // A row gets at most the height still left: with y = 220 and a limit of 230, a row of 24
    // becomes 10. Rows beyond the limit get height 0 and do not spill out of the card.
    const auto height = [&y, bottom] (int h) { return juce::jlimit (0, h, juce::jmax (0, bottom - y)); };
    const auto gap = [&y, bottom] (int pixels) { y += juce::jlimit (0, pixels, juce::jmax (0, bottom - y)); };
    const auto widthAt = [right] (int x, int w) { return juce::jlimit (0, w, juce::jmax (0, right - x)); };

    int h = height (24);
    int x = 8;
    // The helper sees x, y and h by reference, so each row must set h and put x back to 8 before
    // its first call. In the first row the label starts at 8, the combo box at 114 and the toggle
    // at 226.
    const auto place = [&x, &y, &h, &widthAt] (juce::Component& c, int w, int gapAfter)
    {
        const int cw = widthAt (x, w);
        c.setBounds (x, y, cw, h);
        x += cw;
        x += widthAt (x, gapAfter);
    };
    place (bestOfNLabel, 102, 4);
    place (bestOfNCombo, 100, 12);
    place (hardGateToggle, right - x, 0);
    y += h;

    gap (6);
    h = height (24);
    x = 8;
    place (usdLabel, 110, 4);
    place (usdEditor, 72, 10);
    place (tokenLabel, 98, 4);
    // Save sits at the right edge but never left of the fields already placed. For W = 600 x is
    // 306 and Save starts at 484, which leaves the token editor 170 after a gap of 8.
    const int saveX = juce::jmax (x, 8 + W - 124);
    saveButton.setBounds (saveX, y, widthAt (saveX, 124), h);
    tokenEditor.setBounds (x, y, juce::jmax (0, saveX - 8 - x), h);
    y += h;

    gap (8);
    h = height (24);
    distillToggle.setBounds (8, y, W, h);
    y += h;

    gap (4);
    h = height (16);
    allowlistLabel.setBounds (8, y, W, h);
    y += h;

    gap (2);
    // Four toggles share a row, each at least 90 wide: W = 600 gives 150 each, while W = 300 gives
    // three of 90 and cuts the fourth to 30.
    const int toggleW = juce::jmax (W / 4, 90);
    // Two rows of four hold eight toggles, and the seven ids fill four and three. More than eight
    // ids would need another row here, and the card more height.
    for (int row = 0; row < 2; ++row)
    {
        h = height (22);
        x = 8;
        for (int i = row * 4; i < juce::jmin (providerToggles.size(), row * 4 + 4); ++i)
        {
            const int w = widthAt (x, toggleW);
            providerToggles[i]->setBounds (x, y, w, h);
            x += w;
        }
        y += h;
    }

    gap (8);
    h = height (20);
    statusLabel.setBounds (8, y, W, h);
    y += h;

    gap (6);
    h = height (24);
    x = 8;
    // The three buttons and their gaps need 422; on a narrower card the rightmost shrinks first.
    place (refreshButton, 104, 8);
    place (rollbackButton, 126, 8);
    place (exportButton, 176, 0);
}
