// Finding a key's line by the forms of its rarest character: every spelling
// of the key that a line-by-line comparison accepts must still be found, in
// the code page's letters too, and nothing else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "databank/key_marks.h"
#include "databank/query.h"
#include "databank/set.h"
#include "tests/support/scratch.h"

namespace {

class KeyMarksTest : public ScratchTest {};

TEST_F(KeyMarksTest, MarksAreTheFormsOfTheRarestCharacter) {
  auto first = [](std::string_view key) { return Data::KeyMarks(key).marks(); };
  EXPECT_EQ(first("Wanted"), "Ww");
  EXPECT_EQ(first("a=b"), "bB");
  EXPECT_EQ(first("Text12"), "xX");
  EXPECT_EQ(first("\366l"), "\366\326");  // ö, rarer than any listed letter, and Ö
  EXPECT_EQ(first("\232"), "\232\212");   // š and Š
  EXPECT_EQ(first("\377"), "\377\237");   // ÿ and Ÿ
  EXPECT_EQ(first("12"), "2");            // digits have no other form
  EXPECT_EQ(first(""), "");
}

// A mark that many lines close together hold gives way to the key's next
// character, and after the last one every line is read.
TEST_F(KeyMarksTest, MarksThatManyLinesHoldGiveWay) {
  Data::KeyMarks marks("vVp");  // one letter in two cases, then p
  EXPECT_EQ(marks.marks(), "vV");
  for (uint64_t at = 0; at < 8; ++at) marks.Missed(at * 40);
  EXPECT_EQ(marks.marks(), "vV");
  marks.Missed(320);
  EXPECT_EQ(marks.marks(), "pP");
  for (uint64_t at = 1; at <= 20; ++at) marks.Missed(at * 5000);  // far apart: a good filter
  EXPECT_EQ(marks.marks(), "pP");
  for (uint64_t at = 0; at < 9; ++at) marks.Missed(200000 + at * 40);
  EXPECT_EQ(marks.marks(), "");
}

TEST_F(KeyMarksTest, TheTextIsTheLongestRunWithoutCaseForms) {
  EXPECT_EQ(Data::KeyMarks("Setting 4000").text(), " 4000");
  EXPECT_EQ(Data::KeyMarks("EffectA12").text(), "");  // too short to pick out lines
  EXPECT_EQ(Data::KeyMarks("12-34 x 5").text(), "12-34 ");
  EXPECT_EQ(Data::KeyMarks("Text1").text(), "");
}

TEST_F(KeyMarksTest, QueryAndSetFindEveryCaseOfAKeyAfterOtherLines) {
  struct Case {
    std::string stored, asked;
    bool found;
  };
  // Octal escapes: \366 ö, \326 Ö, \337 ß, \232 š, \212 Š, \377 ÿ, \237 Ÿ.
  const std::vector<Case> cases = {
      {"Wanted", "WANTED", true},
      {"  big Key  ", "Big key", true},
      {"Gr\366\337e", "GR\326\337E", true},
      {"\232ipka", "\212IPKA", true},
      {"\377es", "\237ES", true},
      {"Colours", "Colour", false},
      {"Colour", "Colours", false},
      {"x", "X", true},
      // Keys found by a run of bytes without case forms.
      {"Setting 4000", "SETTING 4000", true},
      {"  setting 123 ", "Setting 123", true},
      {"Item 12345x", "item 12345", false},
      {"a-1.5 b", "A-1.5 B", true},
  };
  // Filler long enough that the reader passes whole blocks over; the second
  // holds most letters of the keys in every line, so their marks give way.
  std::string fillers[2];
  for (int n = 0; fillers[0].size() < 200000; ++n) {
    fillers[0] += "Setting" + std::to_string(n) + "=v\r\n";
    fillers[1] += "\232\377\366Wanted big key Colours x" + std::to_string(n) + "=v\r\n";
  }
  for (const std::string& filler : fillers)
    for (const Case& c : cases) {
      WriteDatabank("k.txt", filler + c.stored + "=found\r\n");
      EXPECT_EQ(Data::Query("k.txt", c.asked), c.found ? "found" : "") << c.stored;
      std::string value = "again";
      Data::Set("k.txt", c.asked, value);
      const std::string tail = ReadDatabank("k.txt").substr(filler.size());
      EXPECT_EQ(tail, c.found ? c.stored + "=again\r\n"
                              : c.stored + "=found\r\n" + c.asked + "=again\r\n")
          << c.stored;
    }
}

}  // namespace
