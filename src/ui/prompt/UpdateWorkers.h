#pragma once

/** Update checks and downloads whose worker has not returned, a panel's that is gone too; at 0 what
    they posted is queued. For tests. */
int updateWorkersRunning() noexcept;
