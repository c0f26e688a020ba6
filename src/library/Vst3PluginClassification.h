#pragma once

#include "instruments/PluginInstrumentInfo.h"
#include "library/InstrumentCatalog.h"
#include "library/InstrumentClassification.h"

#include <vector>

namespace hxv
{
/** Family, role, display name and tags of a VST3 instrument from its name, category text and
    (for one rule) its maker. Tags begin with "vst3". Pure; any thread. */
InstrumentClassification classifyVst3Plugin (const PluginInstrumentInfo& plugin);

/** The catalogue's entries for the host's instrument plug-ins, in their order. */
std::vector<PluginCatalogEntry> pluginCatalogEntries (const std::vector<PluginInstrumentInfo>& plugins);
} // namespace hxv
