// The bytes by which a scan finds the line of a key without splitting the
// whole file into lines. Every line of a key holds each character of the
// key in one of its case forms, so a reader may pass over all lines that
// hold no form of one chosen character (LineReader::NextHolding). The
// character chosen is the one least likely in databank text, by a fixed
// guess of how common each byte is; a poor guess costs speed, never a key.
#pragma once

#include <string>
#include <string_view>

namespace Data {

// The case forms of the key's least common character; empty for an empty
// key. key is trimmed.
std::string KeyMarks(std::string_view key);

}  // namespace Data
