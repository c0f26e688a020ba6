#pragma once

namespace app
{
/** True when the framework could open its display connection (always true where there is no X). */
bool hasDisplay();
} // namespace app
