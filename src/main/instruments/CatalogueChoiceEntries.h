#pragma once

#include "ui/arrangement/SharedInstrumentCatalog.h"

#include <vector>

namespace hxv
{
class InstrumentCatalog;
}

/** The catalogue's items as the track headers' instrument choices (id, name, family, pack), in the
    catalogue's listing order. Message thread. */
std::vector<UI::SharedInstrumentCatalog::Entry> catalogueChoiceEntries (const hxv::InstrumentCatalog& catalogue);
