// Per-thread scratch buffers, found by the calling thread and a key. A caller asks for its
// buffer each time it needs one and gets it zeroed; the buffer belongs to the calling thread
// until vexo_thread_data_clean. Buffers are not freed when their thread ends.
// Threads: any thread may call vexo_thread_data (lookups and links are under the registry's
// lock; the buffer itself is only the calling thread's). vexo_thread_data_clean is called when
// no thread uses its buffers.
#pragma once

#include <cstdint>

#include "shared/export.h"

// The calling thread's buffer for `key`, zeroed, at least `length` bytes long: made on first use,
// and grown (its old contents dropped) when a later request asks for more than it holds. Null
// when memory runs out (an existing smaller buffer is then kept for a later call).
VEXO_EXPORT uint8_t* vexo_thread_data(uint32_t key, uint32_t length);

// Frees the buffers of all threads; the registry is empty afterwards.
VEXO_EXPORT void vexo_thread_data_clean();
