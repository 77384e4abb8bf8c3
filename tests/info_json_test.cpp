// d88info's JSON document against its manual page: the reports of the
// reason images hold exactly the keys, types and codes that man/d88info.1
// lists, and show every one; and disk names decoded from Shift_JIS, or null.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "builder/d88_builder.h"
#include "support/case_name.h"
#include "support/reason_facts.h"
#include "support/run_command.h"

using nlohmann::json;

namespace {

// ---- The schema, as the manual page gives it -------------------------------

// A key of the document by its path, as the manual page lists it.
struct KeyType {
  std::string type;  // number, string, boolean, object or note
  bool nullable = false;
  bool hashOnly = false;  // given with --hash alone
};

std::string ManualPage() {
  const Bytes page = ReadBytes(MAN_PAGE);
  return std::string(page.begin(), page.end());
}

std::map<std::string, KeyType> PageKeys() {
  std::map<std::string, KeyType> keys;
  std::istringstream lines(ManualPage());
  bool inList = false;
  for (std::string line; std::getline(lines, line);) {
    if (line == ".\\\" keys begin") inList = true;
    if (line == ".\\\" keys end") inList = false;
    if (!inList || line.empty() || line[0] == '.') continue;
    std::istringstream words(line);
    std::string path, type, orWord, nullWord;
    words >> path >> type;
    KeyType& key = keys[path];
    key.type = type;
    for (std::string word; words >> word;) {
      if (word == "null") key.nullable = true;
      if (word.find("hash") != std::string::npos) key.hashOnly = true;
    }
  }
  return keys;
}

// The names of the keys that the page lists directly under path, in a
// document made with --hash or without.
std::set<std::string> PageChildren(const std::map<std::string, KeyType>& keys,
                                   const std::string& path, bool hashed) {
  std::set<std::string> children;
  const std::string prefix = path.empty() ? "" : path + ".";
  for (const auto& [key, type] : keys) {
    if (key.compare(0, prefix.size(), prefix) != 0 || (type.hashOnly && !hashed)) continue;
    const std::string rest = key.substr(prefix.size());
    children.insert(rest.substr(0, rest.find_first_of(".[")));
  }
  return children;
}

bool HasType(const json& value, const std::string& type) {
  if (type == "number") return value.is_number_integer();
  if (type == "string") return value.is_string();
  if (type == "boolean") return value.is_boolean();
  if (type == "object") return value.is_object();
  // A note's values, whose names are the note's own.
  if (type == "args") return value.is_object();
  if (type == "note") {
    return value.is_object() && value.size() == 4 && value.contains("code") &&
           value.at("code").is_string() && value.contains("key") && value.at("key").is_string() &&
           value.contains("text") && value.at("text").is_string() && value.contains("args") &&
           value.at("args").is_object();
  }
  return false;
}

// Holds every value of the document against the page's key list: its type,
// and for each object, exactly the keys that the page lists under it. The
// paths met go into seen.
void ExpectKeysOnPage(const json& value, const std::string& path,
                      const std::map<std::string, KeyType>& keys, bool hashed,
                      std::set<std::string>& seen) {
  if (value.is_array()) {
    for (const json& item : value) ExpectKeysOnPage(item, path + "[]", keys, hashed, seen);
    return;
  }
  if (!path.empty()) {
    const auto key = keys.find(path);
    ASSERT_NE(key, keys.end()) << path << " is not on the manual page";
    seen.insert(path);
    if (value.is_null()) {
      EXPECT_TRUE(key->second.nullable) << path << " is null";
      return;
    }
    EXPECT_TRUE(HasType(value, key->second.type)) << path << " is not a " << key->second.type;
    if (key->second.type != "object") return;
  }
  std::set<std::string> names;
  for (const auto& [name, item] : value.items()) {
    names.insert(name);
    const std::string child = path.empty() ? name : path + "." + name;
    if (item.is_array()) seen.insert(child + "[]");
    ExpectKeysOnPage(item, child, keys, hashed, seen);
  }
  EXPECT_EQ(names, PageChildren(keys, path, hashed))
      << "the keys of " << (path.empty() ? "the document" : path);
}

// Every report of the reason images holds to the page, and together they
// show every key it lists; every code they give is named there. The last
// images are reported with --hash as well, for the keys it adds.
TEST(InfoSchema, ReportsHoldTheKeysThatTheManualPageLists) {
  const std::map<std::string, KeyType> keys = PageKeys();
  ASSERT_GT(keys.size(), 50u) << "the key list of " << MAN_PAGE;
  std::vector<Bytes> images;
  for (const ReasonCase& c : AllReasonCases()) images.push_back(c.image());
  images.push_back(Join({ProgramDisk(10).Build(), ProgramDisk(10).Build()}));  // replaced files
  Bytes cutAfterSlot2 = ProgramDisk(10).Build();
  cutAfterSlot2.resize(RecordOffset(0, 3, 1) - 1);  // slots past the end
  images.push_back(cutAfterSlot2);
  Disk shiftJisName = ProgramDisk(3);
  shiftJisName.name = "\x83\x51\x81\x5b\x83\x80";
  images.push_back(shiftJisName.Build());
  const size_t firstHashed = images.size() - 3;
  std::vector<std::pair<Bytes, bool>> runs;
  for (size_t i = 0; i < images.size(); ++i) runs.push_back({images[i], false});
  for (size_t i = firstHashed; i < images.size(); ++i) runs.push_back({images[i], true});
  std::set<std::string> seen;
  std::set<std::string> codes;
  for (const auto& [image, hashed] : runs) {
    const RunResult result = RunJson(image, hashed);
    const json document = json::parse(result.out, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << result.out;
    ExpectKeysOnPage(document, "", keys, hashed, seen);
    const std::function<void(const json&)> collect = [&](const json& value) {
      if (value.is_object() && value.contains("code")) codes.insert(value.at("code"));
      if (value.is_structured()) {
        for (const json& item : value) collect(item);
      }
    };
    collect(document);
  }
  for (const auto& [key, type] : keys) EXPECT_EQ(seen.count(key), 1u) << key << " never shown";
  // The page's list of codes, with troff's hyphens as hyphens.
  std::string page = ManualPage();
  page = page.substr(page.find(".SS Codes"));
  page = page.substr(0, page.find(".SH"));
  for (size_t at = page.find("\\-"); at != std::string::npos; at = page.find("\\-", at)) {
    page.replace(at, 2, "-");
  }
  const auto named = [&](const std::string& code) {
    const auto inName = [](char ch) {
      return std::isalnum(static_cast<unsigned char>(ch)) || ch == '-';
    };
    for (size_t at = page.find(code); at != std::string::npos; at = page.find(code, at + 1)) {
      const size_t end = at + code.size();
      if ((at == 0 || !inName(page[at - 1])) && (end == page.size() || !inName(page[end]))) {
        return true;
      }
    }
    return false;
  };
  for (const std::string& code : codes) {
    EXPECT_TRUE(named(code)) << code << " is not among the manual page's codes";
  }
  EXPECT_GT(codes.size(), 30u);
}

// ---- Names in JSON ---------------------------------------------------------

struct NameCase {
  const char* what;
  std::string raw;
  json name;  // as decoded, or null
  std::string hex;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.what; }

class JsonNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(JsonNameTest, DecodesShiftJisOrGivesNull) {
  const NameCase& c = GetParam();
  Disk disk = ProgramDisk(3);
  disk.name = c.raw;
  const Scratch scratch;
  ASSERT_TRUE(scratch.PutImage(disk.Build()));
  const RunResult result =
      RunIn(scratch.work, CommandFor("D88INFO_COMMAND", D88INFO_PATH), {"--json", "../image.d88"});
  ASSERT_EQ(result.status, 0) << result.err;
  const json document = json::parse(result.out, nullptr, false);
  ASSERT_FALSE(document.is_discarded());
  EXPECT_EQ(document.at("/disks/0/name"_json_pointer), c.name);
  EXPECT_EQ(document.at("/disks/0/name_hex"_json_pointer), c.hex);
}

INSTANTIATE_TEST_SUITE_P(
    D88info, JsonNameTest,
    ::testing::Values(NameCase{"ascii", "GAME DISK", "GAME DISK", "47414d45204449534b"},
                      // ゲーム in code page 932
                      NameCase{"katakana", "\x83\x51\x81\x5b\x83\x80",
                               "\xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0", "8351815b8380"},
                      // half-width ｹﾞｰﾑ: one byte a character
                      NameCase{"half width katakana", "\xb9\xde\xb0\xd1",
                               "\xef\xbd\xb9\xef\xbe\x9e\xef\xbd\xb0\xef\xbe\x91", "b9deb0d1"},
                      // a lead byte whose second byte was cut off by the 16-byte field
                      NameCase{"cut in the middle of a character",
                               std::string("ABCDEFGHIJKLMNO\x83", 16), nullptr,
                               "4142434445464748494a4b4c4d4e4f83"},
                      NameCase{"empty", "", "", ""}),
    CaseName());

}  // namespace
