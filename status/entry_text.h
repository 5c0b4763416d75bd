// The texts of interface-file entries: a source line naming the sender by its
// local ID, then the body. These work on texts alone, so a program can build
// an entry before WriteEntry and take one apart after ReadEntry; where a text
// names no sender, the local ID of the STATUS registry stands in, which is
// why these operations of module File live beside the registry.
#pragma once

#include <string>
#include <string_view>

#include "databank/text.h"

namespace File {

// "SET SOURCE = " + source + CR LF + body; empty for a blank body. An empty
// source or "0.0.0.0" is replaced in the caller's text by the local ID.
std::string PrependSource(std::string& source, std::string_view body);
// Removes one leading and then one trailing CR LF from the caller's text, and
// returns it trimmed (the caller's text keeps its spaces).
std::string StripEntryText(std::string& text);
// The source and the body of an entry text. A text beginning with
// "SET SOURCE" (any case) must hold its first CR LF after its first "=", or
// after the source when there is no "="; other texts get the local ID as
// their source and are the body unchanged.
text::TextPair ParseSource(std::string_view text);

}  // namespace File
