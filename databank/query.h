// The read path of the whole system. Query answers from the write cache or
// the read cache while the databank file is unchanged and otherwise scans the
// file line by line, stopping at the first line of the key and holding one
// line at a time. CountSeries finds the first free member of a numbered
// series (Text1, Text2, ...): it answers as one query per member would, from
// one read of the file (count_series.cpp), with a cache of its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Data {

std::string Query(std::string_view databank, std::string_view key);
int32_t CountSeries(std::string_view databank, std::string_view prefix);

}  // namespace Data
