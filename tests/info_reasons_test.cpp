// For each reason why d88pick reads what it reads, the same facts in
// d88info's JSON document as its text view gives (the view is a golden one,
// in info_text_test): the facts are those of support/reason_facts.h.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "builder/d88_builder.h"
#include "support/case_name.h"
#include "support/reason_facts.h"
#include "support/run_command.h"
#include "support/sparse_images.h"

using nlohmann::json;

namespace {

class ReasonTest : public ::testing::TestWithParam<ReasonCase> {};

// A value of the document with the words of its notes (their key and
// values) left out, where the facts give only a note's code and text.
json WithoutNoteWords(json value) {
  if (value.is_object() && value.contains("code") && value.contains("text")) {
    value.erase("key");
    value.erase("args");
  }
  if (value.is_structured()) {
    for (json& item : value) item = WithoutNoteWords(item);
  }
  return value;
}

TEST_P(ReasonTest, JsonHoldsTheSameFacts) {
  const RunResult result = RunJson(GetParam().image());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  const json document = json::parse(result.out, nullptr, false);
  ASSERT_FALSE(document.is_discarded()) << result.out;
  for (const Fact& fact : GetParam().facts) {
    const json::json_pointer pointer(fact.pointer);
    ASSERT_TRUE(document.contains(pointer)) << fact.pointer;
    const json expected = json::parse(fact.value, nullptr, false);
    ASSERT_FALSE(expected.is_discarded()) << fact.value;
    const json& found = document.at(pointer);
    EXPECT_EQ(fact.value.find("\"args\"") == std::string::npos ? WithoutNoteWords(found) : found,
              expected)
        << fact.pointer;
  }
}

INSTANTIATE_TEST_SUITE_P(D88info, ReasonTest, ::testing::ValuesIn(AllReasonCases()), CaseName());

// A disk that starts so near 2 GiB that every slot's position wraps below
// zero is named for that, not for its size field. The image is a sparse file
// of a little over 2 GiB.
TEST(InfoSizeField, ADiskStartingNear2GiBIsShutOutByItsStart) {
  if (UnderEmulator()) GTEST_SKIP() << "a 2 GiB sparse image is the native build's test";
  const Scratch scratch;
  ASSERT_TRUE(WriteNear2GiBImage(scratch.root.File("image.d88")));
  const RunResult result =
      RunIn(scratch.work, CommandFor("D88INFO_COMMAND", D88INFO_PATH), {"--json", "../image.d88"});
  EXPECT_EQ(result.status, 0);
  const json document = json::parse(result.out, nullptr, false);
  ASSERT_FALSE(document.is_discarded()) << result.out;
  EXPECT_EQ(document["disks"][1]["kind"], "shut-out");
  EXPECT_EQ(document["disks"][1]["kind_reason"]["code"], "start-near-2-gib");
  EXPECT_EQ(document["result"]["status"], 2);
}

}  // namespace
