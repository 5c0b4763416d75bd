// Entry texts: the source line that PrependSource adds and ParseSource takes
// apart, and StripEntryText. The local ID comes from a scratch STATUS
// databank that C:\FileLoc points at.
#include <gtest/gtest.h>

#include "platform/failure.h"
#include "status/entry_text.h"
#include "tests/support/scratch.h"

namespace {

// The local ID that the scratch STATUS databank holds, and so the value that PrependSource and
// ParseSource fall back on.
constexpr const char* kLocalId = "10.1.2.3";

class EntryTextTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    // FileLoc's STATUS key points the store at C:\Registry\STATUS, so the local ID is read from
    // the file written on the next line.
    WriteHostFile("drives/c/FileLoc", "STATUS=C:\\Registry\\STATUS\r\n");
    WriteHostFile("drives/c/Registry/STATUS", std::string("Local ID=") + kLocalId + "\r\n");
  }
};

TEST_F(EntryTextTest, PrependSourceFillsInTheLocalIdForABlankOrUnsetSource) {
  struct Case {
    std::string source, body, result, sourceAfter;
  } cases[] = {
      {"7.7.7.7", "Hello", "SET SOURCE = 7.7.7.7\r\nHello", "7.7.7.7"},
      {" 7.7 ", " two\r\nlines ", "SET SOURCE =  7.7 \r\n two\r\nlines ", " 7.7 "},
      {"", "Hello", "SET SOURCE = 10.1.2.3\r\nHello", kLocalId},
      {"   ", "Hello", "SET SOURCE = 10.1.2.3\r\nHello", kLocalId},
      {" 0.0.0.0 ", "Hello", "SET SOURCE = 10.1.2.3\r\nHello", kLocalId},
      {"0.0.0.0", "   ", "", "0.0.0.0"},
      {"", "", "", ""},
  };
  for (Case& c : cases) {
    // A copy, since PrependSource takes the source by reference and may rewrite it.
    std::string source = c.source;
    EXPECT_EQ(File::PrependSource(source, c.body), c.result) << c.source << "|" << c.body;
    EXPECT_EQ(source, c.sourceAfter) << c.source << "|" << c.body;
  }
}

TEST_F(EntryTextTest, StripEntryTextRemovesOneLineBreakAtEachEndThenTrims) {
  struct Case {
    // textAfter shows that StripEntryText changes its argument: one "\r\n" goes from each end in
    // place, and only the returned copy is trimmed; for example "\r\n  a  \r\n" leaves "  a  "
    // behind and returns "a", while " \r\na" keeps its break because a space comes before it.
    std::string text, result, textAfter;
  } cases[] = {
      {"\r\n\r\n", "", ""},
      {"\r\n  a  \r\n", "a", "  a  "},
      {"a\r\n\r\n", "a\r\n", "a\r\n"},
      {"\r\n\r\na", "\r\na", "\r\na"},
      {"  a \r\n", "a", "  a "},
      {" \r\na", "\r\na", " \r\na"},
      {"", "", ""},
  };
  for (Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(File::StripEntryText(text), c.result) << c.text;
    EXPECT_EQ(text, c.textAfter) << c.text;
  }
}

TEST_F(EntryTextTest, ParseSourceSplitsTheSourceLineFromTheBody) {
  struct Case {
    // The keyword matches in any case, but only at the very first character; a line without "="
    // becomes the source whole, and text without the keyword gets the local ID as its source and
    // stays whole as the body.
    std::string text, source, body;
  } cases[] = {
      {"SET SOURCE = A\r\nB", "A", "B"},
      {"set source = A\r\nB", "A", "B"},
      {"Set Source =  A  \r\n  \r\nB\r\n  ", "A", "B"},
      {"SET SOURCE = A=B\r\nC", "A=B", "C"},
      {"SET SOURCE A\r\nB", "SET SOURCE A", "B"},
      {"SET SOURCE =\r\nB", "", "B"},
      {"SET SOURCE = A\r\n", "A", ""},
      {"SET SOURCE = A\r\n\r\n\r\nB\r\n\r\n", "A", "\r\nB\r\n"},
      {"plain text", kLocalId, "plain text"},
      {" SET SOURCE = A\r\nB", kLocalId, " SET SOURCE = A\r\nB"},
      {"", kLocalId, ""},
  };
  for (const Case& c : cases) {
    text::TextPair pair = File::ParseSource(c.text);
    EXPECT_EQ(pair.first, c.source) << c.text;
    EXPECT_EQ(pair.second, c.body) << c.text;
  }
}

TEST_F(EntryTextTest, ParseSourceFailsWhereTheSourceLineHasNoRoomForASource) {
  // Each of these starts with the keyword but either has no "\r\n" after the source line, since a
  // bare "\n" does not count, or holds only the keyword.
  for (const char* text : {"SET SOURCE = A", "SET SOURCE", "set source\r\nA=B", "SET SOURCE\nA"}) {
    EXPECT_THROW(File::ParseSource(text), platform::Failure) << text;
  }
}

}  // namespace
