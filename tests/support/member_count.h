// The series count as one query per member, member after member: what
// CountSeries must answer, log, cache and fail like, for the tests and the
// fuzz target that compare the two.
#pragma once

#include <cstdint>
#include <string_view>

namespace Data {

int32_t CountSeriesByQueries(std::string_view databank, std::string_view prefix);

}  // namespace Data
