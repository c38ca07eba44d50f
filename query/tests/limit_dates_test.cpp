// Reading and showing the dates of the Limit dialog.
#include <gtest/gtest.h>

#include <string>

#include "query/commands.h"
#include "query/limit.h"

namespace {

// One typed date and its outcome. The cursor is compared only in refused rows and the year, month
// and day only in accepted ones, so the zeros in the other columns are fillers.
struct date_case {
  const char* text;
  const char* message;  // nullptr: accepted
  int cursor;
  int year, month, day;  // when accepted
};

TEST(LimitDates, TypedDatesAreCheckedPartByPart) {
  // Cursor positions 0, 3 and 6 are where month, day and year start in MM-DD-YY. Two-digit years
  // from 80 mean 19xx and lower ones 20xx, so 80 is 1980 but 79 is 2079. Four-digit years must lie
  // in 1980 to 2107.
  const date_case cases[] = {
      {"02-30-91", "Invalid day.", 3, 0, 0, 0},
      {"02-29-91", nullptr, 0, 1991, 2, 29},  // leap years are not considered
      {"13-01-91", "Invalid month.", 0, 0, 0, 0},
      {"00-01-91", "Invalid month.", 0, 0, 0, 0},
      {"0101", "Invalid date.", 0, 0, 0, 0},
      {"01-01", "Invalid date.", 0, 0, 0, 0},
      {"04-31-91", "Invalid day.", 3, 0, 0, 0},
      {"09-31-91", "Invalid day.", 3, 0, 0, 0},
      {"01-00-91", "Invalid day.", 3, 0, 0, 0},
      {"01-32-91", "Invalid day.", 3, 0, 0, 0},
      {"1-5-91", nullptr, 0, 1991, 1, 5},
      {"12-31-99", nullptr, 0, 1999, 12, 31},
      {"01-01-80", nullptr, 0, 1980, 1, 1},
      {"01-01-00", nullptr, 0, 2000, 1, 1},
      {"06-15-26", nullptr, 0, 2026, 6, 15},
      {"01-01-79", nullptr, 0, 2079, 1, 1},
      {"01-01-1980", nullptr, 0, 1980, 1, 1},
      {"12-31-2107", nullptr, 0, 2107, 12, 31},
      {"01-01-2108", "Invalid year.", 6, 0, 0, 0},
      {"01-01-1979", "Invalid year.", 6, 0, 0, 0},
      {"01-01-5", "Invalid year.", 6, 0, 0, 0},
      {"01-01-123", "Invalid year.", 6, 0, 0, 0},
      {"01-01-", "Invalid year.", 6, 0, 0, 0},
      {"01-01-9x", "Invalid year.", 6, 0, 0, 0},
      {"ab-01-91", "Invalid month.", 0, 0, 0, 0},
  };
  for (const date_case& c : cases) {
    std::uint16_t date = make_date(10, 6, 15);
    // No row expects -1, so a refused date passes only if the parser sets the cursor itself.
    int cursor = -1;
    const char* msg = parse_field_date(c.text, date, cursor);
    if (c.message == nullptr) {
      EXPECT_EQ(msg, nullptr) << c.text << ": " << (msg ? msg : "");
      EXPECT_EQ(1980 + date_years(date), c.year) << c.text;
      EXPECT_EQ(date_month(date), c.month) << c.text;
      EXPECT_EQ(date_day(date), c.day) << c.text;
    } else {
      // ASSERT ends the whole test, so the first row accepted by mistake hides the results of the
      // rows after it.
      ASSERT_NE(msg, nullptr) << c.text;
      EXPECT_STREQ(msg, c.message) << c.text;
      EXPECT_EQ(cursor, c.cursor) << c.text;
    }
  }
}

TEST(LimitDates, PartsReadBeforeAnErrorAreKept) {
  std::uint16_t date = make_date(10, 6, 15);  // 06-15-90
  int cursor;
  EXPECT_STREQ(parse_field_date("03-40-91", date, cursor), "Invalid day.");
  EXPECT_EQ(date, make_date(10, 3, 15));  // month taken, day and year not
  // This call starts from the 03-15-90 left by the one before. Month 04 and day 20 are stored
  // before 1900 is refused, so the year stays 1990.
  EXPECT_STREQ(parse_field_date("04-20-1900", date, cursor), "Invalid year.");
  EXPECT_EQ(date, make_date(10, 4, 20));
}

TEST(LimitDates, TheFieldTextReadsBackAsTheSameDate) {
  // The year is held as an offset from 1980, so 0 to 127 covers 1980 to 2107, the same range the
  // parser accepts.
  for (int years = 0; years <= 127; ++years) {
    std::uint16_t d = make_date(years, 7, 4);
    std::string text = field_date_text(d);
    EXPECT_LE(text.size(), static_cast<std::size_t>(date_field_room));
    std::uint16_t back = make_date(0, 1, 1);
    int cursor;
    EXPECT_EQ(parse_field_date(text.c_str(), back, cursor), nullptr) << text;
    EXPECT_EQ(back, d) << text;
  }
  // Offset 46 is 2026 and is written as 26. Offset 110 is 2090, which needs four digits because 90
  // would be read back as 1990.
  EXPECT_EQ(field_date_text(make_date(46, 12, 22)), "12-22-26");
  EXPECT_EQ(field_date_text(make_date(110, 1, 2)), "01-02-2090");
}

TEST(LimitDates, PromptsShowYearsSince1900) {
  EXPECT_EQ(prompt_date_text(make_date(0, 1, 1)), "01-01-80");
  EXPECT_EQ(prompt_date_text(make_date(11, 2, 28)), "02-28-91");
  // Offset 20 is the year 2000, shown as 100. This form is for display only: the date field
  // refuses a three-digit year.
  EXPECT_EQ(prompt_date_text(make_date(20, 1, 1)), "01-01-100");
}

TEST(LimitDates, ValidDateKnowsTheMonthLengths) {
  // The check gets only month and day, so February 29 passes whatever the year.
  EXPECT_TRUE(valid_date(2, 29));
  EXPECT_FALSE(valid_date(2, 30));
  EXPECT_TRUE(valid_date(1, 31));
  EXPECT_FALSE(valid_date(6, 31));
  EXPECT_TRUE(valid_date(6, 30));
  EXPECT_FALSE(valid_date(0, 1));
  EXPECT_FALSE(valid_date(12, 0));
}

}  // namespace
