// The scan passes' limit. The passes themselves are DirEnt::CountEntries and DirEnt::Scan
// (SizeTree.h); their globals and hooks are in ScanHooks.h.
#pragma once

#include <cstdint>

// The counting pass lists the folders at depths 0 to 3 only.
inline constexpr std::int32_t kCountDepthLimit = 4;
