// Compacting the STATUS databank, the work of the maintenance program vorrel.
// Each key is kept once, with the value that a query reads (its first line),
// key and value trimmed, so the padding of in-place writes goes; blank lines
// and lines that no query can read are dropped, and the keys keep their order.
// The new content goes through the store's rewrite under the databank's lock,
// so it takes the swap file like any writer, and no entry that another
// program writes meanwhile is lost to the compaction.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pickstep/registry.h"

namespace STATUS {

using CompactionResult = pickstep::CompactionResult;

// The compact form of a databank's lines, each ended by CR LF.
std::string CompactLines(const std::vector<std::string>& lines);

// Compacts the databank at StatusPath, locating it first when needed.
CompactionResult CompactStatusDatabank();

}  // namespace STATUS
