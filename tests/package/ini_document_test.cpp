/*
 * Pins down the INI dialect that IniDocument reads and writes. Most tests load a small text and
 * look entries up; the first two also save the document, load the result into a second one and
 * repeat the lookup, so that reading and writing cannot drift apart. Further tests fix the exact
 * saved bytes, the number conversion, and the listing of sections and keys. Section and key names
 * match without regard to letter case throughout, while the stored spelling is kept.
 */
#include "package/ini_document.h"

#include <gtest/gtest.h>

namespace {

// One lookup in one text. The text is a std::string because some cases hold zero bytes, which a
// plain C string could not carry past the first.
struct Lookup {
  const char* name;
  std::string text;
  const char* section;
  const char* key;
  // A null pointer and "" are different results: "k=" is an entry with an empty value, so Has must
  // be true and the default must not be used.
  const char* expected;  // nullptr: not found
};

TEST(IniDocument, ReadsTheDialect) {
  const Lookup cases[] = {
      {"space before =", "[global]\ngameButtonCount =9\n", "global", "gameButtonCount", "9"},
      {"space after =", "[global]\ntitlex= 30\n", "global", "titlex", "30"},
      {"spaces around", "[g]\ninterval = 3\n", "g", "interval", "3"},
      {"trailing blanks", "[g]\ntype=1  \n", "g", "type", "1"},
      {"tab before value", "[g]\nk=\t v\t \n", "g", "k", "v"},
      {"further = in value", "[global]\ngameheader=client=1\n", "global", "gameheader",
       "client=1"},
      {"key letter case", "[global]\nlinkCount=2\n", "GLOBAL", "LINKCOUNT", "2"},
      {"empty value", "[g]\nk=\n", "g", "k", ""},
      {"last value wins", "[g]\nk=1\nk=2\n", "g", "k", "2"},
      {"repeated section continues", "[a]\nx=1\n[b]\ny=2\n[a]\nz=3\n", "a", "x", "1"},
      {"repeated section continues 2", "[a]\nx=1\n[b]\ny=2\n[a]\nz=3\n", "a", "z", "3"},
      {"CR only line ends", "[g]\rk=v\rm=w", "g", "m", "w"},
      {"CR LF", "[g]\r\nk=v\r\n", "g", "k", "v"},
      {"leading blanks on lines", "  [g]\n\t  k = v\n", "g", "k", "v"},
      {"header blanks and trailing text", "[  g  ] ignored\nk=v\n", "g", "k", "v"},
      {"entries before any header", "k=v\n[g]\n", "", "k", "v"},
      {"comment ; line", "[g]\n;k=v\n", "g", "k", nullptr},
      {"comment # line", "[g]\n  #k=v\n", "g", "k", nullptr},
      {"no inline comments", "[g]\nk=v ; not a comment\n", "g", "k", "v ; not a comment"},
      {"quotes are bytes", "[g]\nk=\"v\"\n", "g", "k", "\"v\""},
      {"heredoc marker is a value", "[g]\nk=<<<END\nEND\n", "g", "k", "<<<END"},
      {"line without =", "[g]\njust text\nk=v\n", "g", "just text", nullptr},
      {"empty key ignored", "[g]\n=v\n  =w\n", "g", "", nullptr},
      {"text ends at zero byte", std::string("[g]\nk=v\0\nm=w\n", 14), "g", "m", nullptr},
      {"zero byte cuts value", std::string("[g]\nk=ab\0c\n", 11), "g", "k", "ab"},
      {"GBK bytes pass through", "[g]\nk=\xC6\xF4\xB6\xAF\n", "g", "k", "\xC6\xF4\xB6\xAF"},
      // A "[" line without "]" is no header: the entries after it are not in
      // the section before it.
      {"broken header hides entries", "[g]\na=1\n[broken\nb=2\n[h]\nc=3\n", "g", "b", nullptr},
      {"broken header keeps earlier", "[g]\na=1\n[broken\nb=2\n", "g", "a", "1"},
      {"valid header after broken", "[g]\n[broken\nb=2\n[h]\nc=3\n", "h", "c", "3"},
      {"broken header spans no lines", "[\ng]\nk=v\n", "g", "k", nullptr},
      // A UTF-8 byte-order mark at the start is skipped; elsewhere it is bytes.
      {"BOM before first header", "\xEF\xBB\xBF[global]\nlinkCount=1\n", "global", "linkCount",
       "1"},
      {"BOM puts nothing in empty section", "\xEF\xBB\xBF[global]\nlinkCount=1\n", "",
       "linkCount", nullptr},
      {"BOM before a first key", "\xEF\xBB\xBFk=v\n", "", "k", "v"},
      {"BOM later is part of a key", "[g]\n\xEF\xBB\xBFk=v\n", "g", "\xEF\xBB\xBFk", "v"},
  };
  for (const Lookup& c : cases) {
    SCOPED_TRACE(c.name);
    IniDocument ini;
    ASSERT_TRUE(ini.Load(c.text));
    // Has tells an absent entry from any value, and GetText must agree with it by falling back to
    // its default in the same cases.
    EXPECT_EQ(ini.Has(c.section, c.key), c.expected != nullptr);
    EXPECT_EQ(ini.GetText(c.section, c.key, "<default>"), c.expected ? c.expected : "<default>");
    // The saved document reads the same: hidden entries stay hidden.
    std::string saved;
    ASSERT_TRUE(ini.Save(&saved));
    IniDocument again;
    ASSERT_TRUE(again.Load(saved));
    // Writing the entries under a broken header out as ordinary lines would make them visible
    // here. In "[g]", "a=1", "[broken", "b=2", the key b must still be missing from g after the
    // round trip.
    EXPECT_EQ(again.GetText(c.section, c.key, "<default>"),
              c.expected ? c.expected : "<default>")
        << saved;
  }
}

TEST(IniDocument, SetTextTakesOnlyWhatReadsBackAsOneEntry) {
  // The refused texts would come back as something else. A line break in a value would start a new
  // line, ";k" would read as a comment and "[k" as a header, blanks around a key are trimmed, and
  // "a=b" with value "v" would read as key "a" with value "b=v", since a line is split at its
  // first "=".
  const struct {
    const char* name;
    std::string section, key, value;
    bool taken;
  } cases[] = {
      {"plain", "config", "first_run", "0", true},
      {"GB18030 value", "config", "last_login_actor", "\xD3\xC2\xD5\xDF", true},
      {"= in value", "config", "k", "a=b", true},
      {"entries before any header", "", "k", "v", true},
      {"LF in value", "config", "k", "a\nfirst_run=1", false},
      {"CR in value", "config", "k", "a\r[other]", false},
      {"zero byte in value", "config", "k", std::string("a\0b", 3), false},
      {"= in key", "config", "a=b", "v", false},
      {"empty key", "config", "", "v", false},
      {"comment key", "config", ";k", "v", false},
      {"header key", "config", "[k", "v", false},
      {"blank around key", "config", " k", "v", false},
      {"] in section", "a]b", "k", "v", false},
      {"line break in section", "a\nb", "k", "v", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IniDocument ini;
    // The section is spelled Config here and config in the cases, so an accepted entry must join
    // the existing section.
    ASSERT_TRUE(ini.Load("[Config]\r\nfirst_run=1\r\n"));
    EXPECT_EQ(ini.SetText(c.section, c.key, c.value), c.taken);
    std::string saved;
    ASSERT_TRUE(ini.Save(&saved));
    IniDocument again;
    ASSERT_TRUE(again.Load(saved));
    // A refused call must leave no trace, so the lookup after reloading gives the default.
    EXPECT_EQ(again.GetText(c.section, c.key, "<none>"), c.taken ? c.value : "<none>") << saved;
    // The entry that was there before survives both outcomes. It changes in the "plain" case
    // alone, which sets it to 0.
    EXPECT_EQ(again.GetText("config", "first_run", ""), c.key == "first_run" ? c.value : "1");
  }
}

TEST(IniDocument, SavedLinesEndInCrLfAndKeepTheirSpelling) {
  IniDocument ini;
  ASSERT_TRUE(ini.Load("[Config]\nFirst_Run = 1\n[mine]\nnote=kept\n"));
  ASSERT_TRUE(ini.SetText("config", "first_run", "0"));
  ASSERT_TRUE(ini.SetText("config", "last_login_actor", "a"));
  std::string saved;
  ASSERT_TRUE(ini.Save(&saved));
  // A changed entry keeps its place and its spelling First_Run but loses the blanks around "=". A
  // new key goes to the end of its section, spelled as the caller gave it. Two empty lines
  // separate sections, and none follow the last one.
  EXPECT_EQ(saved,
            "[Config]\r\nFirst_Run=0\r\nlast_login_actor=a\r\n\r\n\r\n[mine]\r\nnote=kept\r\n");
}

TEST(IniDocument, NumbersReadLikeAtoi) {
  // Digits are read up to the first other character, so "0x10" gives 0 and "1.30" gives 1. A sign
  // must stand directly before the digits, as "- 5" shows. Numbers beyond 32 bits stop at the
  // nearest limit; the lowest one is written -2147483647 - 1 because 2147483648 does not fit an
  // int.
  const struct {
    const char* value;
    int32_t expected;
  } cases[] = {
      {"9", 9},       {" 30", 30},          {"-28", -28},         {"+5", 5},
      {"12abc", 12},  {"abc", 0},           {"", 0},              {"0x10", 0},
      {"1.30", 1},    {"2147483647", 2147483647}, {"99999999999", 2147483647},
      {"-99999999999", -2147483647 - 1},    {"- 5", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    IniDocument ini;
    ASSERT_TRUE(ini.Load(std::string("[g]\nk=") + c.value + "\n"));
    // The default 77 must not appear here: the key exists in each case, and a value without a
    // number gives 0. The default is for absent keys, as checked after the loop.
    EXPECT_EQ(ini.GetInt("g", "k", 77), c.expected);
  }
  IniDocument ini;
  ASSERT_TRUE(ini.Load("[g]\n"));
  EXPECT_EQ(ini.GetInt("g", "absent", 77), 77);
  EXPECT_EQ(ini.GetInt("absent", "k", -1), -1);
}

TEST(IniDocument, EmptyTextHasNoSections) {
  IniDocument ini;
  // A null pointer is accepted together with length 0 and counts as a valid empty document.
  EXPECT_TRUE(ini.Load(nullptr, 0));
  EXPECT_EQ(ini.GetText("global", "linkCount", "d"), "d");
  EXPECT_TRUE(ini.Sections().empty());
}

TEST(IniDocument, ListsReachableSectionsAndKeysInTheirOrder) {
  IniDocument ini;
  ASSERT_TRUE(ini.Load("top=1\n[Global]\nwidht=2\nA=3\n[link1]\nx=4\n[broken\nb=5\nc=6\n"
                       "[GLOBAL]\nz=7\n"));
  // The empty name stands for entries before the first header. GLOBAL continues Global, so it is
  // not listed again and its key z follows widht and A. The broken header makes no section.
  EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"", "Global", "link1"}));
  EXPECT_EQ(ini.Keys("global"), (std::vector<std::string>{"widht", "A", "z"}));
  // The two are b and c, which follow the broken header; z is reachable again because a valid
  // header comes before it.
  EXPECT_EQ(ini.UnreachableEntries(), 2u);
}

}  // namespace
