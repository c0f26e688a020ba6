#include "ui/agentsettings/AgentSettingsContent.h"

#include "ui/agentsettings/MemoryTab.h"
#include "ui/agentsettings/ModelStorageCard.h"
#include "ui/agentsettings/NeuralStemsCard.h"
#include "ui/agentsettings/ProvidersAuthTab.h"
#include "ui/agentsettings/RsiLocalModelsCard.h"
#include "ui/agentsettings/SkillsKbTab.h"
#include "ui/agentsettings/ToolsTab.h"
#include "ui/agentsettings/UsagePrivacyTab.h"

namespace
{
// One host for every page of the dialog; each call reads the link at that moment, so callbacks and the
// client the opener sets after the pages were built are used.
SettingsCardHostPtr makeHost (AgentSettingsContent& content)
{
    auto host = std::make_shared<SettingsCardHost>();
    auto& link = content.getLink();
    auto* providers = content.getProvidersTab();

    host->setStatusText = [providers] (const juce::String& text, juce::Colour colour)
    { providers->setStatusText (text, colour); };
    host->onSettingsUpdate = [&link] (const juce::String& json)
    {
        if (link.onSettingsUpdate != nullptr)
            link.onSettingsUpdate (json);
    };
    host->updateSenderSet = [&link] { return link.onSettingsUpdate != nullptr; };
    host->onMemoryFeedback = [&link] (const juce::String& json)
    {
        if (link.onMemoryFeedback != nullptr)
            link.onMemoryFeedback (json);
    };
    host->onUsageReset = [&link] (const juce::String& hostId)
    {
        if (link.onUsageReset != nullptr)
            link.onUsageReset (hostId);
    };
    host->onRefreshAll = [&link]
    {
        if (link.onRefreshAll != nullptr)
            link.onRefreshAll();
    };
    host->onModelStatusRequest = [&link]
    {
        if (link.onModelStatusRequest != nullptr)
            link.onModelStatusRequest();
    };
    host->isHighlightActive = [providers] { return providers->isHighlightActive(); };
    host->revealNeuralStemsSection = [providers]
    {
        if (providers->getViewport().getHeight() > 0)
            providers->getViewport().setViewPositionQuietly (0, juce::jmax (0, providers->getNeuralStemsHeading().getY() - 8));
    };
    host->clientSource = [&link] { return link.rpcClient; };
    return host;
}

template <typename Page>
void onReply (AgentSettingsContent& content, AgentSettingsLink::Reply kind, Page* page,
              std::function<void (Page&, const juce::var&)> apply)
{
    juce::Component::SafePointer<Page> safePage (page);
    content.getLink().addReplyHandler (kind,
                                       [safePage, apply] (const juce::var& reply)
                                       {
                                           if (auto* p = safePage.getComponent())
                                               apply (*p, reply);
                                       });
}
} // namespace

void installAgentSettingsPages (AgentSettingsContent& content)
{
    auto host = makeHost (content);
    using Reply = AgentSettingsLink::Reply;

    content.getProvidersTab()->setProvidersCards (std::make_unique<ModelStorageCard> (host),
                                                  std::make_unique<RsiLocalModelsCard> (host),
                                                  std::make_unique<NeuralStemsCard> (host));

    auto skills = std::make_unique<SkillsKbTab> (host);
    auto tools = std::make_unique<ToolsTab> (host);
    auto usage = std::make_unique<UsagePrivacyTab> (host);
    auto memory = std::make_unique<MemoryTab> (host);

    // A snapshot reaches the pages in tab order, after the providers page.
    onReply<SkillsKbTab> (content, Reply::settings, skills.get(), [] (SkillsKbTab& p, const juce::var& s) { p.setSettings (s); });
    onReply<ToolsTab> (content, Reply::settings, tools.get(), [] (ToolsTab& p, const juce::var& s) { p.refreshFromSettings (s); });
    onReply<UsagePrivacyTab> (content, Reply::settings, usage.get(), [] (UsagePrivacyTab& p, const juce::var& s) { p.applySettings (s); });
    onReply<MemoryTab> (content, Reply::settings, memory.get(), [] (MemoryTab& p, const juce::var& s) { p.applySettings (s); });
    onReply<UsagePrivacyTab> (content, Reply::usage, usage.get(), [] (UsagePrivacyTab& p, const juce::var& u) { p.showUsage (u); });
    onReply<MemoryTab> (content, Reply::memories, memory.get(), [] (MemoryTab& p, const juce::var& m) { p.setMemories (m); });

    content.setTabPage (AgentSettingsContent::skillsTab, std::move (skills));
    content.setTabPage (AgentSettingsContent::toolsTab, std::move (tools));
    content.setTabPage (AgentSettingsContent::usageTab, std::move (usage));
    content.setTabPage (AgentSettingsContent::memoryTab, std::move (memory));
}
