#pragma once

#include "library/InstrumentCatalogItem.h"

#include <initializer_list>
#include <vector>

namespace hxv
{
/** The eight analog synthesiser presets, in the order missing ones are put back at the front of a
    catalogue. */
std::vector<InstrumentCatalogItem> getBuiltInAnalogPresets();
/** The sixteen studio presets; they are never catalogue items. */
std::vector<InstrumentCatalogItem> getBuiltInStudioPresets();

/** The studio presets built once for the whole process and never changed afterwards, so any
    thread may read them. */
const std::vector<InstrumentCatalogItem>& getSharedStudioPresets();

InstrumentCatalogItem makeAnalogPreset (const char* id, const char* displayName, const char* family,
                                        const char* role, std::initializer_list<const char*> tags);
InstrumentCatalogItem makeStudioPreset (const char* id, const char* displayName, const char* family,
                                        const char* role, std::initializer_list<const char*> tags);
} // namespace hxv
