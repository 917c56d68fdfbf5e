// Counts the syncs of files to the disk, by thread, in the whole test process.
#pragma once

namespace morvane {

// Calls of fsync and fdatasync made on the calling thread so far.
int disk_syncs_on_this_thread();

} // namespace morvane
