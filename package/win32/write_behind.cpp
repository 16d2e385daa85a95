#include "write_behind.h"

// Windows has no call that starts a range of a file on its way to the disk
// without flushing the whole file; its cache manager writes behind on its
// own, and the final flush (FlushFileBuffers) makes the file durable.
int WriteBehind::Wrote(uint64_t, uint64_t) { return 0; }
