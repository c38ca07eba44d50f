/*
 * Prints the words of an index in key order of the walk, then their count. Options and the
 * database name are checked before the lock is taken, and the lock comes before the index is
 * opened. Without /C, words are packed into lines; with it, they are padded into equal columns,
 * and a wide word takes two.
 */
#include <cstdio>
#include <string>

#include "index/db/cli.h"
#include "index/listers/listers.h"
#include "platform/dos/options.h"
#include "platform/dos/utf8.h"

namespace {

void usage() {
  std::printf("\n%s %s\n\n", index_product, maker_notice);
  std::fputs("Usage:   ixlex indexname [/Cdddd]\n\n", stdout);
  std::fputs("Purpose: List the words that have been indexed.\n\n", stdout);
  std::fputs(
      "Options: /Cdddd  Specifies the number of columns to use when listing words.\n"
      "                 The default is to list as many words as will fit with a\n"
      "                 single space between them.\n",
      stdout);
}

// A count of zero or less writes nothing, which covers a word wider than two columns.
void spaces(long n) {
  for (long k = 0; k < n; ++k) std::fputc(' ', stdout);
}

}  // namespace

int ixlex_main(int argc, const char* const* argv) {
  dos::command_line cl = dos::parse_command_line(argc, argv);
  if (cl.args.empty()) {
    usage();
    return 0;
  }
  for (const dos::option& o : cl.options)
    if (o.letter != 'C') unknown_option("ixlex", o);
  const dos::option* col = cl.find('C');
  long columns = col ? col->number : 0;
  long value = 0;
  if (col && (columns <= 0 || !option_number(*col, value))) {
    std::printf("The number of columns must be 1 or more, not [%s].\n", col->text.c_str());
    return 1;
  }
  // The division drops the remainder: /C3 gives columns of 26 and leaves 2 unused.
  long width = col ? 80 / columns : 0;

  std::string name = index_base_name(cl.args[0]);
  if (name.empty()) index_fatal_hook(index_msg_open, 0);
  dos::file_lock lock;  // held shared while the words are read
  if (!may_read(name, lock, {".wix"})) return 1;
  std::string wix = name + ".wix";
  static index_handle words;
  index_open(wix.c_str(), words, index_access::read_only);

  long count = 0;
  long line_length = 0;  // without "/C"
  long column = 0;       // with "/C"
  index_entry e;
  for (int r = index_first(e, words); r == 1; r = index_next(e, words)) {
    // The columns the word and its blank take: a word in UTF-8 takes one a
    // character, as the terminal shows it.
    long len = static_cast<long>(dos::text_columns(e.key)) + 1;
    if (!col) {
      // The length includes the trailing blank, so a line ends at 79 at most: 70 + 9 stays, 70 +
      // 10 starts a new line.
      if (line_length + len < 80) {
        line_length += len;
      } else {
        std::fputc('\n', stdout);
        line_length = len;
      }
      std::printf("%s ", e.key);
    } else {
      // A word too wide for the last column has no next column to run into, so it starts a new
      // line.
      if (column + 1 == columns && width < len) {
        std::fputc('\n', stdout);
        column = 0;
      }
      std::printf("%s ", e.key);
      ++column;
      if (column == columns) {
        std::fputc('\n', stdout);
        column = 0;
      } else if (width < len) {
        // The word also takes the next column.
        ++column;
        if (column == columns) {
          std::fputc('\n', stdout);
          column = 0;
        } else {
          // Pads to the end of the second column: width 26 and length 30 leave 22 blanks.
          spaces(2 * width - len);
        }
      } else {
        spaces(width - len);
      }
    }
    ++count;
  }
  std::printf("\n\nThere were [%ld] words indexed in [%s].\n", count, name.c_str());
  index_close(words);
  return listing_status();
}
