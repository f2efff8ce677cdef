#pragma once
// Counts the bytes this process holds from malloc and its kin (libstdc++'s
// operator new, the picture libraries and the raster's panes all come here)
// and the most it held since the last Restart. Linked into one test
// executable of its own: it replaces the C library's allocation functions.
// Not for sanitizer builds, which replace them too.

#include <cstdint>

namespace Testing {

// Held now, in usable bytes.
int64_t HeldBytes() noexcept;
// Starts a new peak at what is held now; Peak() is then the most held since.
void RestartPeak() noexcept;
int64_t PeakBytes() noexcept;

} // namespace Testing
