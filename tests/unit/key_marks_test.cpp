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
  EXPECT_EQ(Data::KeyMarks("Wanted"), "Ww");
  EXPECT_EQ(Data::KeyMarks("a=b"), "bB");
  EXPECT_EQ(Data::KeyMarks("Text12"), "xX");
  EXPECT_EQ(Data::KeyMarks("\366l"), "\366\326");  // ö, rarer than any listed letter, and Ö
  EXPECT_EQ(Data::KeyMarks("\232"), "\232\212");   // š and Š
  EXPECT_EQ(Data::KeyMarks("\377"), "\377\237");   // ÿ and Ÿ
  EXPECT_EQ(Data::KeyMarks("12"), "2");  // digits have no other form
  EXPECT_EQ(Data::KeyMarks(""), "");
}

TEST_F(KeyMarksTest, QueryAndSetFindEveryCaseOfAKeyAfterOtherLines) {
  struct Case {
    std::string stored, asked;
    bool found;
  };
  // Octal escapes: \366 ö, \326 Ö, \337 ß, \232 š, \212 Š, \377 ÿ, \237 Ÿ.
  const std::vector<Case> cases = {
      {"Wanted", "WANTED", true},           {"  big Key  ", "Big key", true},
      {"Gr\366\337e", "GR\326\337E", true}, {"\232ipka", "\212IPKA", true},
      {"\377es", "\237ES", true},           {"Colours", "Colour", false},
      {"Colour", "Colours", false},         {"x", "X", true},
  };
  // Filler long enough that the reader passes whole blocks over.
  std::string filler;
  for (int n = 0; filler.size() < 200000; ++n) filler += "Setting" + std::to_string(n) + "=v\r\n";
  for (const Case& c : cases) {
    WriteDatabank("k.txt", filler + c.stored + "=found\r\n");
    EXPECT_EQ(Data::Query("k.txt", c.asked), c.found ? "found" : "") << c.stored;
    std::string value = "again";
    Data::Set("k.txt", c.asked, value);
    const std::string tail = ReadDatabank("k.txt").substr(filler.size());
    EXPECT_EQ(tail,
              c.found ? c.stored + "=again\r\n" : c.stored + "=found\r\n" + c.asked + "=again\r\n")
        << c.stored;
  }
}

}  // namespace
