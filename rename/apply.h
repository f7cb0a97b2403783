// apply.h - renaming on disk through temporary names, and resetting new names.
#pragma once

#include "os/os.h"

// Each of the three re-runs the duplicate and existing-file checks; the rows
// that change are the whole name editor (Apply) or its new-name column.

void apply_changes();           // "Apply changes"
void revert_changes();          // "Revert changes": new names := current names
void restore_original_names();  // "Restore original names": new names := dropped names
