#include "ui/agentsettings/AgentSettingsContent.h"

#include "ui/agentsettings/AgentSettingsStyle.h"
#include "ui/agentsettings/ProvidersAuthTab.h"
#include "ui/agentsettings/UpdateCard.h"
#include "util/ThreadChecks.h"

namespace
{
/** A tab's page: fills the tab with the page put into it, or says the page is not built yet. */
class TabPageHolder : public juce::Component
{
public:
    TabPageHolder()
    {
        notBuilt.setText ("This page is not built yet", juce::dontSendNotification);
        notBuilt.setJustificationType (juce::Justification::centred);
        notBuilt.setColour (juce::Label::textColourId, juce::Colour (AgentSettingsColours::dimText));
        notBuilt.setEnabled (false);
        notBuilt.setTooltip ("This settings page is not built yet");
        addAndMakeVisible (notBuilt);
    }

    void setPage (std::unique_ptr<juce::Component> newPage)
    {
        page = std::move (newPage);
        notBuilt.setVisible (page == nullptr);

        if (page != nullptr)
            addAndMakeVisible (*page);

        resized();
    }

    juce::Component* getPage() const noexcept { return page.get(); }

    void resized() override
    {
        notBuilt.setBounds (getLocalBounds());

        if (page != nullptr)
            page->setBounds (getLocalBounds());
    }

private:
    juce::Label notBuilt;
    std::unique_ptr<juce::Component> page;
};
} // namespace

juce::StringArray AgentSettingsContent::getTabNames()
{
    return { "Providers & Auth", "Skills & KB", "Tools", "Usage & Privacy", "Memory" };
}

AgentSettingsContent::AgentSettingsContent()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto names = getTabNames();

    for (int i = 0; i < numTabs; ++i)
        tabs.addTab (names[i], juce::Colour (AgentSettingsColours::panel), new TabPageHolder(), true);

    link.onStatusMessage = [this] (const juce::String& text, bool isError) { showStatusMessage (text, isError); };

    auto providers = std::make_unique<ProvidersAuthTab> (*this);
    providersPage = providers.get();
    setTabPage (providersTab, std::move (providers));

    link.addReplyHandler (AgentSettingsLink::Reply::settings, [this] (const juce::var& s) { providersPage->setSettings (s); });
    link.addReplyHandler (AgentSettingsLink::Reply::registry, [this] (const juce::var& r) { providersPage->setRegistry (r); });
    link.addReplyHandler (AgentSettingsLink::Reply::probe, [this] (const juce::var& r) { providersPage->onProbeResult (r); });
    link.addReplyHandler (AgentSettingsLink::Reply::login, [this] (const juce::var& r) { providersPage->onLoginResult (r); });
    link.addReplyHandler (AgentSettingsLink::Reply::rsiStatus,
                          [this] (const juce::var& status)
                          {
                              if (auto* card = providersPage->getRsiCard())
                                  card->setModelStatus (status);
                          });

    installAgentSettingsPages (*this);

    addAndMakeVisible (tabs);
    setSize (680, 560);
}

AgentSettingsContent::~AgentSettingsContent() = default;

void AgentSettingsContent::setTabPage (int index, std::unique_ptr<juce::Component> page)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (auto* holder = dynamic_cast<TabPageHolder*> (tabs.getTabContentComponent (index)))
        holder->setPage (std::move (page));
}

juce::Component* AgentSettingsContent::getTabPage (int index) const
{
    if (auto* holder = dynamic_cast<TabPageHolder*> (tabs.getTabContentComponent (index)))
        return holder->getPage();

    return nullptr;
}

//==============================================================================
void AgentSettingsContent::onAgentSettingsSnapshot (const juce::String& json) { link.deliver (AgentSettingsLink::Reply::settings, json); }
void AgentSettingsContent::onAgentSettingsRegistry (const juce::String& json) { link.deliver (AgentSettingsLink::Reply::registry, json); }
void AgentSettingsContent::onAgentSettingsProbeResult (const juce::String& json) { link.deliver (AgentSettingsLink::Reply::probe, json); }
void AgentSettingsContent::onAgentSettingsLoginResult (const juce::String& json) { link.deliver (AgentSettingsLink::Reply::login, json); }
void AgentSettingsContent::onAgentSettingsMemories (const juce::String& json) { link.deliver (AgentSettingsLink::Reply::memories, json); }
void AgentSettingsContent::onAgentSettingsUsage (const juce::String& json) { link.deliver (AgentSettingsLink::Reply::usage, json); }
void AgentSettingsContent::onAgentSettingsRsiStatus (const juce::String& json) { link.deliver (AgentSettingsLink::Reply::rsiStatus, json); }

juce::Colour AgentSettingsContent::statusColourFor (const juce::String& text, bool isError)
{
    if (isError)
        return juce::Colour (AgentSettingsColours::error);

    return juce::Colour (text.trimEnd().endsWith ("...") ? AgentSettingsColours::dimText : AgentSettingsColours::success);
}

void AgentSettingsContent::showStatusMessage (const juce::String& text, bool isError)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (providersPage != nullptr)
        providersPage->setStatusText (text, statusColourFor (text, isError));
}

void AgentSettingsContent::setUpdateStatus (const juce::String& status, bool updateAvailable,
                                            const juce::String& latestVersion)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (providersPage != nullptr)
        providersPage->getUpdateCard().formatUpdateStatusText (status, updateAvailable, latestVersion);
}

void AgentSettingsContent::showUpdateLabel (const juce::String& text, juce::Colour colour)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (providersPage != nullptr)
        providersPage->getUpdateCard().showStatusLabel (text, colour);
}

void AgentSettingsContent::showProvidersTab() { tabs.setCurrentTabIndex (providersTab); }

void AgentSettingsContent::highlightProvidersSection()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    showProvidersTab();

    if (providersPage == nullptr)
        return;

    providersPage->setHighlight (juce::Time::currentTimeMillis() + ProvidersAuthTab::highlightMs);
    providersPage->resized();

    if (providersPage->getViewport().getHeight() > 0)
        providersPage->getViewport().setViewPositionQuietly (
            0, juce::jmax (0, providersPage->getNeuralStemsHeading().getY() - 8));

    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        juce::Component::SafePointer<ProvidersAuthTab> safePage (providersPage);
        juce::MessageManager::callAsync (
            [safePage]
            {
                if (safePage != nullptr && safePage->isHighlightActive())
                    safePage->revealNeuralStemsSection();
            });
    }
}

void AgentSettingsContent::requestNeuralStemsStatus()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (providersPage != nullptr)
        if (auto* card = providersPage->getNeuralStemsCard())
            card->requestServerStatus();
}

void AgentSettingsContent::startNeuralStemsProbe()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    stemsProbed = true;

    if (providersPage != nullptr)
        if (auto* card = providersPage->getNeuralStemsCard())
            card->probe();
}

void AgentSettingsContent::visibilityChanged()
{
    if (! isVisible())
    {
        if (providersPage != nullptr)
            if (auto* card = providersPage->getNeuralStemsCard())
                card->stopPolling();

        return;
    }

    if (stemsProbed || ! link.hasRoute())
        return;

    startNeuralStemsProbe();
    requestNeuralStemsStatus();
}

void AgentSettingsContent::paint (juce::Graphics& g) { g.fillAll (juce::Colour (AgentSettingsColours::background)); }

void AgentSettingsContent::resized()
{
    tabs.setBounds (6, 6, juce::jmax (0, getWidth() - 12), juce::jmax (0, getHeight() - 12));
}
