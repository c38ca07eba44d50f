// Limit, Clear, Setup, Open and Exit driven headless through ixseek.
#include <cctype>
#include <chrono>
#include <filesystem>
#include <string>

#include "platform/dos/stamp.h"
#include "query/limit.h"
#include "query/tests/commands_fixture.h"

namespace {

using namespace cmdtest;

// The words and extensions overlap so that each filter leaves a different set: banana is in alpha
// and beta, cherry in beta and gamma, and *.txt matches alpha and beta.
std::vector<ixtest::doc> three_docs() {
  return {{"alpha.txt", "apple banana\n"}, {"beta.txt", "banana cherry\n"}, {"gamma.doc", "cherry date\n"}};
}

std::string today_prompt_date() { return prompt_date_text(dos::current_stamp().date); }

// Column of the field of the input field named label on the second prompt line.
int field_column(const pc::ScreenDump& d, const std::string& label) {
  std::size_t at = prompt2(d).find(label + "? ");
  // The 2 is the length of "? ". For "Earliest Date", 13 characters long, the field starts 15
  // columns after the label. A label that isn't on the line gives -1, which callers check before
  // using it as an offset.
  return at == std::string::npos ? -1 : static_cast<int>(at + label.size() + 2);
}

TEST(LimitProgram, FreshLimitPromptShowsTheDefaults) {
  SKIP_WITHOUT_IXSEEK();
  std::string dir = make_index("limit_prompt", three_docs());
  // In these key scripts bare words are keys, quoted text is typed into a field, and dump:name
  // keeps the screen as it stands at that point. The closing "x y" leaves through the Exit prompt.
  auto r = run(dir, "l dump:limit Esc x y");
  ASSERT_NE(r.dump("limit"), nullptr) << r.err;
  const pc::ScreenDump& d = *r.dump("limit");
  EXPECT_EQ(prompt1(d).substr(0, 6), "Limit:");
  EXPECT_EQ(d.attr(d.rows - 2, 0), inverse);
  std::string want = "Dates [01-01-80 to " + today_prompt_date() + "]     Filespec [*.*]     Selected [No]";
  EXPECT_NE(prompt2(d).find(want), std::string::npos) << prompt2(d);
}

TEST(LimitProgram, DateErrorsAndTheirCursor) {
  SKIP_WITHOUT_IXSEEK();
  std::string dir = make_index("limit_dates", three_docs());
  // Esc after each error empties the field, so the next date isn't added to the refused one.
  auto r = run(dir,
               "l d dump:earliest \"02-30-91\" Enter dump:badday Esc \"13-01-91\" Enter dump:badmonth "
               "Esc \"0101\" Enter dump:baddate Esc \"02-29-91\" Enter dump:latest \"01-01-1979\" Enter "
               "dump:badyear Esc Esc Esc Esc x y");
  // The keys are played in order, so once the last dump is there the earlier ones can be
  // dereferenced without a check of their own. The other tests rely on this too.
  ASSERT_NE(r.dump("badyear"), nullptr) << r.err;
  const pc::ScreenDump& e = *r.dump("earliest");
  EXPECT_NE(prompt1(e).find("Enter the EARLIEST date for files (MM-DD-YY)."), std::string::npos) << prompt1(e);
  // The column is measured once, on the screen without an error, and then serves for the three
  // error screens of the same field.
  int col = field_column(e, "Earliest Date");
  ASSERT_GE(col, 0) << prompt2(e);
  EXPECT_EQ(prompt2(e).substr(static_cast<std::size_t>(col), 8), "01-01-80");
  EXPECT_EQ(e.cursor_col, col);

  // Here pos counts from the start of the field: 0 for the month or the date as a whole, 3 for the
  // day.
  auto check = [&](const char* label, const char* msg, int pos) {
    const pc::ScreenDump& d = *r.dump(label);
    EXPECT_EQ(prompt1(d).substr(0, 6), "ERROR:") << label;
    EXPECT_NE(prompt1(d).find(msg), std::string::npos) << label << ": " << prompt1(d);
    EXPECT_EQ(d.cursor_col, col + pos) << label;
  };
  check("badday", "Invalid day.", 3);
  check("badmonth", "Invalid month.", 0);
  check("baddate", "Invalid date.", 0);
  // 02-29-91 is accepted: the latest step follows.
  const pc::ScreenDump& l = *r.dump("latest");
  EXPECT_NE(prompt1(l).find("Enter the LATEST date for files (MM-DD-YY)."), std::string::npos) << prompt1(l);
  int lcol = field_column(l, "Latest Date");
  ASSERT_GE(lcol, 0);
  // The field uses the form that can be typed back, not the one with years since 1900 that the
  // Limit prompt shows.
  EXPECT_EQ(prompt2(l).substr(static_cast<std::size_t>(lcol), 8), field_date_text(dos::current_stamp().date));
  const pc::ScreenDump& y = *r.dump("badyear");
  EXPECT_NE(prompt1(y).find("Invalid year."), std::string::npos);
  EXPECT_EQ(y.cursor_col, lcol + 6);
  // The beeps: one attention beep per error.
  int attention = 0;
  for (auto& b : r.beeps) attention += b.hz == 2000;
  // Three refused earliest dates and one refused latest date make four. The accepted 02-29-91 must
  // not add a beep of this pitch.
  EXPECT_EQ(attention, 4);
}

TEST(LimitProgram, NoFilesWithinDatesThenLeavingRestoresTheList) {
  SKIP_WITHOUT_IXSEEK();
  std::string dir = make_index("limit_nofiles", three_docs());
  // The documents have just been written, so no file falls within 1990 and 1991. After the
  // refusal, Esc empties the field and Enter on an empty field goes back one step: first to the
  // earliest date, then out of the dates.
  auto r = run(dir,
               "dump:start l d \"01-01-90\" Enter \"12-31-91\" Enter dump:refused "
               "Esc Enter dump:back Esc Enter dump:left c dump:clear Esc x y");
  ASSERT_NE(r.dump("clear"), nullptr) << r.err;
  EXPECT_EQ(selected(*r.dump("start")), 3);
  const pc::ScreenDump& f = *r.dump("refused");
  EXPECT_NE(prompt1(f).find("No files found within dates specified."), std::string::npos) << prompt1(f);
  int lcol = field_column(f, "Latest Date");
  EXPECT_EQ(prompt2(f).substr(static_cast<std::size_t>(lcol), 8), "12-31-91");  // kept as entered
  // Back in the earliest step with the date typed there.
  const pc::ScreenDump& b = *r.dump("back");
  EXPECT_NE(prompt2(b).find("Earliest Date? 01-01-90"), std::string::npos) << prompt2(b);
  // Left with empty fields: the dates are back and so is the list.
  EXPECT_EQ(selected(*r.dump("left")), 3);
  // The dates flag is set, so Clear offers Dates with the restored dates.
  std::string want = "Dates [01-01-80 to " + today_prompt_date() + "]";
  EXPECT_NE(prompt2(*r.dump("clear")).find(want), std::string::npos) << prompt2(*r.dump("clear"));
  // Dates is the only item in force, and one item alone does not bring up All.
  EXPECT_EQ(prompt2(*r.dump("clear")).find("All"), std::string::npos);
}

// A four-digit year fits the field whole, and a year after 2079 comes back
// in the field with its four digits, so accepting it unchanged keeps it.
TEST(LimitProgram, FourDigitYearsAreTypedWhole) {
  SKIP_WITHOUT_IXSEEK();
  std::string dir = make_index("limit_years", three_docs());
  auto r = run(dir, "l d \"01-01-1990\" Enter \"12-31-2107\" Enter dump:set l dump:limit d Enter dump:again Enter "
                    "dump:kept x y");
  ASSERT_NE(r.dump("kept"), nullptr) << r.err;
  EXPECT_EQ(selected(*r.dump("set")), 3);
  // The prompt counts years from 1900, so 2107 appears as 207 and 1990 as 90.
  EXPECT_NE(prompt2(*r.dump("limit")).find("Dates [01-01-90 to 12-31-207]"), std::string::npos)
      << prompt2(*r.dump("limit"));
  // Written as 07 the year would be read back as 2007, and accepting the field unchanged would
  // move the limit by a century.
  EXPECT_NE(prompt2(*r.dump("again")).find("Latest Date? 12-31-2107"), std::string::npos) << prompt2(*r.dump("again"));
  // All three files still listed, with the FILES prompt back, means the range was accepted again
  // and still reaches past today.
  EXPECT_EQ(selected(*r.dump("kept")), 3);
  EXPECT_EQ(prompt1(*r.dump("kept")).substr(0, 6), "FILES:");
}

TEST(LimitProgram, DatesThatKeepFilesNarrowTheList) {
  SKIP_WITHOUT_IXSEEK();
  // gamma.doc is dated 400 days back before it is indexed.
  std::string dir = make_index("limit_narrow", three_docs(), [](const std::string& d) {
    auto t = std::filesystem::last_write_time(d + "/gamma.doc");
    // 400 days is more than the longest year of 366, so gamma.doc falls before January 1 of this
    // year on whatever day the test runs.
    std::filesystem::last_write_time(d + "/gamma.doc", t - std::chrono::hours(24 * 400));
  });
  std::uint16_t today = dos::current_stamp().date;
  std::string from = field_date_text(make_date(date_years(today), 1, 1));
  // The first Enter accepts the typed start and the second the latest date already in the field,
  // which is today. Only alpha and beta remain, until Clear with d brings gamma back.
  auto r = run(dir, "l d \"" + from + "\" Enter Enter dump:narrow c dump:clear d dump:cleared x y");
  ASSERT_NE(r.dump("cleared"), nullptr) << r.err;
  EXPECT_EQ(selected(*r.dump("narrow")), 2);
  // Only the start of the range is compared; the closing date is left out of the match.
  EXPECT_NE(prompt2(*r.dump("clear")).find("Dates [" + prompt_date_text(make_date(date_years(today), 1, 1))),
            std::string::npos);
  EXPECT_EQ(selected(*r.dump("cleared")), 3);
}

TEST(LimitProgram, FilespecIsRefusedWhenNothingMatchesAndRecalled) {
  SKIP_WITHOUT_IXSEEK();
  std::string dir = make_index("limit_filespec", three_docs());
  // The field is entered three times: a filespec without matches is refused, *.TXT is accepted,
  // and the last visit recalls it with Up and then drops it.
  auto r = run(dir,
               "l f dump:field \"*.zzz\" Enter dump:refused Esc Esc dump:unchanged "
               "l f \"*.TXT\" Enter dump:txt l f dump:again Up dump:recalled Esc Esc "
               "l dump:prompt Esc x y");
  ASSERT_NE(r.dump("prompt"), nullptr) << r.err;
  // \x18 is the up arrow in the PC character set, the key that recalls the filespec.
  EXPECT_NE(prompt1(*r.dump("field")).find("\x18 Previous Filespec"), std::string::npos) << prompt1(*r.dump("field"));
  const pc::ScreenDump& f = *r.dump("refused");
  EXPECT_EQ(prompt1(f).substr(0, 6), "ERROR:");
  EXPECT_NE(prompt1(f).find("No files found matching filespec."), std::string::npos) << prompt1(f);
  // A refused filespec must leave the list behind the prompt as it was.
  EXPECT_EQ(selected(f), 3);
  EXPECT_EQ(selected(*r.dump("unchanged")), 3);
  // The files were created with small letters, so *.TXT finding alpha and beta shows that case
  // does not matter.
  EXPECT_EQ(selected(*r.dump("txt")), 2);
  // Up puts the current filespec into the field; the help then goes.
  EXPECT_NE(prompt2(*r.dump("recalled")).find("Filespec? *.TXT"), std::string::npos) << prompt2(*r.dump("recalled"));
  EXPECT_EQ(prompt1(*r.dump("recalled")).find("Previous Filespec"), std::string::npos);
  // Esc empties the field, the second Esc accepts it empty: back to *.*.
  EXPECT_NE(prompt2(*r.dump("prompt")).find("Filespec [*.*]"), std::string::npos) << prompt2(*r.dump("prompt"));
}

TEST(LimitProgram, ClearOffersAllOnlyWithTwoItems) {
  SKIP_WITHOUT_IXSEEK();
  std::string dir = make_index("clear_items", three_docs());
  // The items are put in force one by one, with Clear opened after each, so its prompt grows from
  // nothing to Query, then Filespec, then Selected. Esc leaves Clear without dropping an item,
  // which is why they add up.
  auto r = run(dir,
               "c dump:nothing q \"banana\" Enter c dump:query Esc "
               "l f \"*.txt\" Enter c dump:two Esc l s c dump:three a dump:all x y");
  ASSERT_NE(r.dump("all"), nullptr) << r.err;
  // Nothing in force: Clear does nothing (the FILES prompt stays).
  EXPECT_EQ(prompt1(*r.dump("nothing")).substr(0, 6), "FILES:");
  std::string q = prompt2(*r.dump("query"));
  EXPECT_NE(q.find("Query"), std::string::npos) << q;
  EXPECT_EQ(q.find("All"), std::string::npos) << q;
  std::string two = prompt2(*r.dump("two"));
  EXPECT_NE(two.find("Filespec [*.txt]     Query     All"), std::string::npos) << two;
  std::string three = prompt2(*r.dump("three"));
  // The search covers the items together with the blanks between them, so it also fixes their
  // order and that nothing stands in between.
  EXPECT_NE(three.find("Filespec [*.txt]     Query     Selected [Yes]     All"), std::string::npos) << three;
  const pc::ScreenDump& all = *r.dump("all");
  EXPECT_EQ(selected(all), 3);
  // All drops the query along with the limits, unlike clearing Selected alone, which leaves the
  // query line standing.
  EXPECT_EQ(all.line(0), "QUERY: (none)");
}

TEST(LimitProgram, ClearSelectedKeepsTheQueryLine) {
  SKIP_WITHOUT_IXSEEK();
  std::string dir = make_index("clear_selected", three_docs());
  // "l s" limits later queries to the files now selected, so cherry is looked for only in alpha
  // and beta.
  auto r = run(dir, "q \"banana\" Enter dump:query l s q \"cherry\" Enter dump:limited c s dump:cleared x y");
  ASSERT_NE(r.dump("cleared"), nullptr) << r.err;
  EXPECT_EQ(selected(*r.dump("query")), 2);
  EXPECT_EQ(selected(*r.dump("limited")), 1);  // cherry within {alpha, beta}: beta
  const pc::ScreenDump& c = *r.dump("cleared");
  // Clearing Selected lists all three files, not just the two that hold cherry, while the first
  // line still names that query.
  EXPECT_EQ(selected(c), 3);
  EXPECT_EQ(c.line(0), "QUERY: cherry");
}

TEST(LimitProgram, SetupNameFormatRedrawsAtOnce) {
  SKIP_WITHOUT_IXSEEK();
  std::string dir = make_index("setup_name", three_docs());
  // After s, the key n picks the name format and a second s the subject format. The last s is left
  // with Esc to show that the format stays.
  auto r = run(dir, "dump:info s n dump:name s s dump:subject s dump:options Esc dump:esc x y");
  ASSERT_NE(r.dump("subject"), nullptr) << r.err;
  auto lower = [](std::string s) {
    // The cast matters because tolower is undefined for negative values, which a plain char above
    // 127 can have.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  // The name is padded to eight columns and followed by a blank, so the extension starts at column
  // 9.
  EXPECT_EQ(lower(r.dump("info")->line(1).substr(0, 12)), "alpha    txt");
  // The full name takes 15 columns here: nine for alpha.txt and six blanks before the subject.
  EXPECT_EQ(lower(r.dump("name")->line(1).substr(0, 24)), "alpha.txt      apple ban");
  EXPECT_EQ(prompt1(*r.dump("name")).substr(0, 6), "FILES:");  // one key ends the prompt
  EXPECT_EQ(r.dump("subject")->line(1).substr(0, 12), "apple banana");
  EXPECT_EQ(prompt1(*r.dump("options")).substr(0, 8), "Options:");
  EXPECT_EQ(prompt1(*r.dump("esc")).substr(0, 6), "FILES:");
  EXPECT_EQ(r.dump("esc")->line(1).substr(0, 12), "apple banana");  // Esc changes nothing
}

TEST(LimitProgram, OpenMissingIndexKeepsThePreviousOne) {
  SKIP_WITHOUT_IXSEEK();
  std::string dir = make_index("open_missing", three_docs());
  // Enter on the error message goes back to the index that was open before, which the last dump
  // looks at.
  auto r = run(dir,
               "q \"banana\" Enter l f \"*.txt\" Enter dump:before o dump:open \"nosuch\" Enter dump:err "
               "Enter dump:after x y");
  ASSERT_NE(r.dump("after"), nullptr) << r.err;
  EXPECT_EQ(selected(*r.dump("before")), 2);
  EXPECT_NE(prompt1(*r.dump("open")).find("Enter the name of the index you want to switch to."), std::string::npos);
  EXPECT_NE(prompt2(*r.dump("open")).find("Indexname? "), std::string::npos);
  EXPECT_NE(prompt1(*r.dump("err")).find("Index not found."), std::string::npos) << prompt1(*r.dump("err"));
  const pc::ScreenDump& a = *r.dump("after");
  EXPECT_EQ(a.line(0), "QUERY: (none)");
  // The query and the filespec had left two files. Three files and an empty query line show that
  // the previous index comes back without either.
  EXPECT_EQ(selected(a), 3);
  // Row 22 holds the status line, which begins with the index name.
  EXPECT_EQ(a.line(22).substr(0, 3), "idx");
  EXPECT_EQ(r.status, 0);
}

// The field takes at most 65 characters; a longer name is cut there and
// still refused cleanly.
TEST(LimitProgram, OpenFieldHoldsSixtyFiveCharacters) {
  SKIP_WITHOUT_IXSEEK();
  std::string dir = make_index("open_long", three_docs());
  std::string name(70, 'n');
  auto r = run(dir, "o \"" + name + "\" dump:field Enter dump:err Enter dump:after x y");
  ASSERT_NE(r.dump("after"), nullptr) << r.err;
  std::string field = prompt2(*r.dump("field"));
  std::size_t at = field.find("Indexname? ");
  ASSERT_NE(at, std::string::npos) << field;
  // "Indexname? " is 11 characters long. Of the 70 typed letters 65 are kept, and the 66th place
  // shows \xB0 instead of another n.
  EXPECT_EQ(field.substr(at + 11, 66), std::string(65, 'n') + "\xB0") << field;
  EXPECT_NE(prompt1(*r.dump("err")).find("Index not found."), std::string::npos);
  EXPECT_EQ(selected(*r.dump("after")), 3);
  EXPECT_EQ(r.status, 0);
}

TEST(LimitProgram, OpenSwitchesIndexes) {
  SKIP_WITHOUT_IXSEEK();
  std::string dir = make_index("open_other", three_docs());
  std::string other = make_index("open_other2", {{"one.txt", "solo\n"}});
  // A relative name keeps the status line short enough to show the counts.
  std::string rel = "../" + std::filesystem::path(other).filename().string() + "/idx";
  auto r = run(dir, "o \"" + rel + "\" Enter dump:other x y");
  ASSERT_NE(r.dump("other"), nullptr) << r.err;
  // The second index holds one file and the first three, so the count alone tells which one is
  // open.
  EXPECT_EQ(selected(*r.dump("other")), 1);
  EXPECT_NE(r.dump("other")->line(1).find("ONE"), std::string::npos) << r.dump("other")->line(1);
}

// The keyboard types PC characters; names on this host are in UTF-8.  A
// filespec and an index name typed with letters beyond ASCII find them.
TEST(LimitProgram, TypedPcLettersFindUtf8Names) {
  SKIP_WITHOUT_IXSEEK();
  // The literal is split after \x9F because the e that follows is a hexadecimal digit and would be
  // read as part of the escape. The split before "bersicht" in the copied names is there for the
  // same reason.
  std::string dir = make_index("typed_utf8", {{"gr\xC3\xBC\xC3\x9F" "e.txt", "hallo\n"}, {"other.txt", "hallo\n"}});
  // An index is four files with a common stem, so copying all four under a new stem gives a second
  // index that can be opened.
  for (const char* ext : {".wix", ".wdt", ".fix", ".fdt"})
    std::filesystem::copy_file(dir + "/idx" + ext, dir + "/\xC3\x9C" "bersicht" + ext);
  // The doubled backslash leaves the escape for the key script to decode. In the PC set \x81 is
  // the small u with umlaut and \x9A the capital one, each a single byte, where UTF-8 uses two.
  auto r = run(dir, "l f \"gr\\x81*\" Enter dump:spec o \"\\x9A" "bersicht\" Enter dump:opened x y");
  ASSERT_NE(r.dump("opened"), nullptr) << r.err;
  EXPECT_EQ(selected(*r.dump("spec")), 1) << r.dump("spec")->all_text();
  // The status line is the third row from the bottom. Nine bytes cover the name, as its first
  // letter is one PC byte there.
  EXPECT_EQ(r.dump("opened")->line(r.dump("opened")->rows - 3).substr(0, 9), "\x9A" "bersicht")
      << r.dump("opened")->all_text();
}

// The index is deleted under the program (here by the print command), so
// not even the previous index can be opened again: the program ends with
// status 1 instead of running on a closed index.
TEST(LimitProgram, OpenEndsTheProgramWhenNoIndexCanBeKept) {
  SKIP_WITHOUT_IXSEEK();
  std::string dir = make_index("open_lost", three_docs());
  // The directory is quoted for the shell but idx.* is not, so that the shell expands it. The cat
  // then reads the printout to its end, so the program does not write to a pipe nobody reads.
  std::string cmd = "rm -f '" + dir + "'/idx.*; cat > /dev/null";
  // The first error is for nosuch, the second for the old index, which the print command has
  // removed by then. The script has no closing "x y" because the program ends by itself after the
  // last Enter.
  auto r = run(dir, "Enter p y Esc o \"nosuch\" Enter dump:err1 Enter dump:err2 Enter", {{"CORVEL_PRINTER_CMD", cmd}});
  ASSERT_NE(r.dump("err2"), nullptr) << r.err;
  EXPECT_NE(prompt1(*r.dump("err1")).find("Index not found."), std::string::npos);
  EXPECT_EQ(r.status, 1);
}

TEST(LimitProgram, ExitAsksFirst) {
  SKIP_WITHOUT_IXSEEK();
  std::string dir = make_index("exit", three_docs());
  // The answer n returns to the list. F10 then brings up the same question as x, and y ends the
  // program with status 0.
  auto r = run(dir, "x dump:ask n dump:stay F10 y");
  ASSERT_NE(r.dump("stay"), nullptr) << r.err;
  EXPECT_NE(prompt2(*r.dump("ask")).find("Press Y if you really want to quit."), std::string::npos);
  EXPECT_EQ(prompt1(*r.dump("ask")).substr(0, 5), "Exit:");
  EXPECT_EQ(prompt1(*r.dump("stay")).substr(0, 6), "FILES:");
  EXPECT_EQ(r.status, 0);
}

}  // namespace
