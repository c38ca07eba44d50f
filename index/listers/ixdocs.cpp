#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "index/db/cli.h"
#include "index/listers/listers.h"
#include "platform/dos/file.h"
#include "platform/dos/options.h"
#include "platform/dos/path.h"
#include "platform/dos/utf8.h"

namespace {

void usage() {
  std::printf("\n%s %s\n\n", index_product, maker_notice);
  std::fputs("Usage:   ixdocs indexname [/Ld]\n\n", stdout);
  std::fputs("Purpose: List the files that have been indexed.\n\n", stdout);
  std::fputs(
      "Options: /Ld     Specifies the format for the one LINE description of the\n"
      "                 files that were indexed.\n\n"
      "                 Where d=0 - Directory like with short description (default).\n"
      "                       d=1 - File name only and a longer description.\n"
      "                       d=2 - Long description only.\n",
      stdout);
}

// The first n characters of a text.  UTF-8 text is counted in characters,
// so that a name or description beyond ASCII is never cut inside a
// character (one cut off at the end of the field is dropped); other text
// counts a character per byte.
std::string first_chars(const std::string& text, std::size_t n) {
  const char* p = text.data();
  const char* end = p + text.size();
  if (!dos::is_utf8_text(p, end, true)) return text.substr(0, n);
  const char* start = p;
  char32_t u;
  for (int len; n > 0 && (len = dos::utf8_sequence(p, end, &u)) > 0; --n) p += len;
  return std::string(start, p);
}

// A text padded with blanks to n columns, counted as the terminal shows it.
std::string padded(std::string text, std::size_t n) {
  std::size_t columns = dos::text_columns(text);
  if (columns < n) text.append(n - columns, ' ');
  return text;
}

// The first n characters of a description as printable text.  A NUL ends
// the text, as the field is printed as a string, and the rest of the
// column is blank; other control bytes from the file show as spaces, so a
// description can never move the cursor or reprogram the terminal.
std::string printable(const char* text, std::size_t n) {
  std::string out(text, description_size);
  bool ended = false;
  for (char& c : out) {
    unsigned char u = static_cast<unsigned char>(c);
    ended = ended || u == 0;
    if (ended || u < 0x20 || u == 0x7F) c = ' ';
  }
  return padded(first_chars(out, n), n);
}

}  // namespace

int docs_style(long number) {
  int low = static_cast<int>(number & 0xFF);
  return low == 1 || low == 2 ? low : 0;
}

std::string docs_line(const std::string& file_key, const file_record& r, int style) {
  dos::path_parts p = dos::split_path(file_key_path(file_key));
  std::string name = first_chars(p.name, 8);
  std::string ext = p.ext.empty() ? "" : first_chars(p.ext.substr(1), 3);  // up to 3 after the "."
  char buf[512];
  if (style == 1) {
    std::string desc = printable(r.description, 65);
    std::string shown = padded(p.ext.empty() ? name : name + "." + ext, 12);
    std::snprintf(buf, sizeof buf, "%s   %s", shown.c_str(), desc.c_str());
  } else if (style == 2) {
    return printable(r.description, description_size);
  } else {
    std::string desc = printable(r.description, 40);
    unsigned day = r.file_date & 0x1F;
    unsigned month = (r.file_date >> 5) & 0x0F;
    unsigned year = (r.file_date >> 9) + 80u;
    unsigned hour = r.file_time >> 11;
    unsigned minute = (r.file_time >> 5) & 0x3F;
    char half = 'a';
    if (hour > 12) {
      hour -= 12;
      half = 'p';
    }
    std::snprintf(buf, sizeof buf, "%s %s%8ld  %02u-%02u-%02u  %2u:%02u%c  %s", padded(name, 8).c_str(),
                  padded(ext, 3).c_str(),
                  static_cast<long>(r.file_size), month, day, year, hour, minute, half, desc.c_str());
  }
  return buf;
}

int ixdocs_main(int argc, const char* const* argv) {
  dos::command_line cl = dos::parse_command_line(argc, argv);
  if (cl.args.empty()) {
    usage();
    return 0;
  }
  int style = 0;
  for (const dos::option& o : cl.options) {
    long value = 0;
    if (o.letter != 'L') {
      unknown_option("ixdocs", o);
    } else if (!option_number(o, value)) {
      std::printf("Invalid line style /L%s: give 0, 1 or 2.\n", o.text.c_str());
      return 1;
    }
  }
  if (const dos::option* o = cl.find('L')) style = docs_style(o->number);

  std::string name = index_base_name(cl.args[0]);
  // A name with nothing left after the cut names no database.
  if (name.empty()) index_fatal_hook(index_msg_open, 0);
  dos::file_lock lock;  // held shared while the files are read
  if (!may_read(name, lock, {".fix", ".fdt"})) return 1;
  std::string fix = name + ".fix";
  std::string fdt = name + ".fdt";

  static index_handle files;
  index_open(fix.c_str(), files, index_access::read_only);
  int data = dos::open(fdt, dos::open_mode::read);
  if (data < 1) {
    std::printf("Could not open file [%s].\n", fdt.c_str());
    return 1;
  }

  long count = 0;
  long unreadable = 0;  // records that could not be read whole
  index_entry e;
  for (int r = index_first(e, files); r == 1; r = index_next(e, files)) {
    ++count;
    std::uint8_t rec[file_record_size];
    if (e.record_position < 0 || dos::read_at(data, e.record_position, rec, sizeof rec) != file_record_size) {
      ++unreadable;
      continue;
    }
    std::string line = docs_line(e.key, decode_file_record(rec), style);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
  }
  std::printf("\nThere were [%ld] files in the index [%s].\n", count, name.c_str());
  index_close(files);
  dos::close(data);
  int status = listing_status();
  if (unreadable > 0) {
    // The count above includes them; the listing is not the whole index.
    std::fprintf(stderr, "ixdocs: %ld file record%s could not be read: the index [%s] is damaged.\n", unreadable,
                 unreadable == 1 ? "" : "s", name.c_str());
    status = 1;
  }
  return status;
}
