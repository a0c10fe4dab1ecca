// Export macro of the project's shared libraries. Every library is built with hidden visibility,
// so what it exports is exactly what carries VEXO_EXPORT.
#pragma once

#define VEXO_EXPORT __attribute__((visibility("default")))
