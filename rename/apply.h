// apply.h - renaming on disk through temporary names, and resetting new names.
#pragma once

#include "os/os.h"

void apply_changes();           // "Apply changes"
void revert_changes();          // "Revert changes": new names := current names
void restore_original_names();  // "Restore original names": new names := dropped names
