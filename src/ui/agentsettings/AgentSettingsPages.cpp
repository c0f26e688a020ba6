#include "ui/agentsettings/AgentSettingsContent.h"

// The pages and cards beside the provider list go in here, in tab order, with
// content.setTabPage (AgentSettingsContent::skillsTab, ...) and, for the providers page's cards,
// content.getProvidersTab()->setProvidersCards (...). A page that reads a reply registers a handler
// with content.getLink(); handlers run in the order they were added, after the providers page's.
void installAgentSettingsPages (AgentSettingsContent& content)
{
    juce::ignoreUnused (content);
}
