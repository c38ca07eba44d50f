// Running a program headless and reading its dump stream.
#include "platform/pc/testing/headless_run.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "platform/pc/cp437.h"

namespace pc {

std::string ScreenDump::line(int r) const {
  // at() throws std::out_of_range for a row the dump lacks.
  std::string s = chars.at(r);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

int ScreenDump::row_of(const std::string& s) const {
  // Each row is searched separately and untrimmed, so a match can't span two rows, and an empty s
  // matches row 0 if there is one.
  for (std::size_t r = 0; r < chars.size(); ++r)
    if (chars[r].find(s) != std::string::npos) return int(r);
  return -1;
}

std::string ScreenDump::all_text() const {
  std::string out;
  for (std::size_t r = 0; r < chars.size(); ++r) {
    out += line(int(r));
    out += '\n';
  }
  return out;
}

const ScreenDump* HeadlessResult::dump(const std::string& label) const {
  // The first dump with the label wins. The pointer refers into dumps, so it lasts only while that
  // vector is unchanged.
  for (const ScreenDump& d : dumps)
    if (d.label == label) return &d;
  return nullptr;
}

namespace {
std::string field(const std::string& header, const std::string& key) {
  // The leading space keeps a key from matching the tail of a longer one. In "screen 1 - tick=42
  // mode=3", "tick" matches at the space, and adding 4 + 2 lands on the 4. A missing key gives "",
  // which the numeric callers turn into 0.
  std::size_t p = header.find(" " + key + "=");
  if (p == std::string::npos) return "";
  p += key.size() + 2;
  std::size_t e = header.find(' ', p);
  return header.substr(p, e == std::string::npos ? std::string::npos : e - p);
}
int hexval(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}
}  // namespace

HeadlessResult parse_dump_stream(const std::string& text) {
  HeadlessResult r;
  std::istringstream in(text);
  std::string line;
  // The screen branch reads its whole block from this same stream, so the outer loop resumes after
  // the "end" line.
  while (std::getline(in, line)) {
    if (line.rfind("screen ", 0) == 0) {
      ScreenDump d;
      std::istringstream h(line);
      std::string word, num;
      h >> word >> num >> d.label;
      if (d.label == "-") d.label.clear();
      // All header fields must be taken before the row loop, which reuses line. With cursor or
      // shape absent, sscanf stores nothing and the ScreenDump defaults stay.
      d.tick = std::uint32_t(std::strtoul(field(line, "tick").c_str(), nullptr, 10));
      d.mode = std::atoi(field(line, "mode").c_str());
      d.rows = std::atoi(field(line, "rows").c_str());
      d.cols = std::atoi(field(line, "cols").c_str());
      std::string cur = field(line, "cursor");
      std::sscanf(cur.c_str(), "%d,%d", &d.cursor_row, &d.cursor_col);
      std::string shape = field(line, "shape");
      std::sscanf(shape.c_str(), "%d-%d", &d.cursor_start, &d.cursor_end);
      d.cursor_hidden = field(line, "hidden") == "1";
      for (int i = 0; i < d.rows && std::getline(in, line); ++i) {
        // Drops the first and last byte, which frame the row.
        std::string body = line.size() >= 2 ? line.substr(1, line.size() - 2) : "";
        std::string row = cp437_line_from_utf8(body);
        // Sized after the conversion, when one byte is one cell. Padding before it would count
        // UTF-8 bytes instead.
        row.resize(std::size_t(d.cols), ' ');
        d.chars.push_back(row);
      }
      std::getline(in, line);  // "attr"
      for (int i = 0; i < d.rows && std::getline(in, line); ++i) {
        std::vector<std::uint8_t> a(std::size_t(d.cols), 0);
        // Two hex digits per cell: "70" gives 7 * 16 + 0 = 0x70. Cells beyond a short line keep 0.
        for (int c = 0; c < d.cols && std::size_t(2 * c + 1) < line.size(); ++c)
          a[std::size_t(c)] = std::uint8_t(hexval(line[2 * c]) * 16 + hexval(line[2 * c + 1]));
        d.attrs.push_back(a);
      }
      std::getline(in, line);  // "end"
      r.dumps.push_back(std::move(d));
    } else if (line.rfind("beep ", 0) == 0) {
      Beep b;
      b.hz = unsigned(std::atoi(line.c_str() + 5));
      b.tick = std::uint32_t(std::strtoul(field(line, "tick").c_str(), nullptr, 10));
      r.beeps.push_back(b);
    } else if (!line.empty()) {
      r.events.push_back(line);
    }
  }
  return r;
}

namespace {
// A file that can't be opened reads as empty, so a program that ended before writing a dump simply
// yields no dumps.
std::string slurp(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return "";
  std::string s;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  std::fclose(f);
  return s;
}
}  // namespace

HeadlessResult headless_run(const std::string& program, const std::vector<std::string>& args,
                            const std::string& key_script, const HeadlessOptions& opt) {
  // mkdtemp fills in the X's in place, so this must be a writable array, and dir points into it.
  char dir_tmpl[] = "/tmp/corvel-headless-XXXXXX";
  const char* dir = ::mkdtemp(dir_tmpl);
  HeadlessResult bad;
  if (!dir) {
    bad.err = "mkdtemp failed";
    return bad;
  }
  std::string dump_path = std::string(dir) + "/dump.txt";
  std::string keys_path = std::string(dir) + "/keys.txt";
  std::string in_path = std::string(dir) + "/stdin";
  std::string out_path = std::string(dir) + "/stdout";
  std::string err_path = std::string(dir) + "/stderr";
  {
    std::FILE* f = std::fopen(keys_path.c_str(), "w");
    if (f) { std::fputs(key_script.c_str(), f); std::fclose(f); }
    f = std::fopen(in_path.c_str(), "w");
    if (f) { std::fwrite(opt.stdin_data.data(), 1, opt.stdin_data.size(), f); std::fclose(f); }
  }
  // Both input files are closed by now, so the child sees their full contents.
  pid_t pid = ::fork();
  if (pid == 0) {
    // _exit keeps the child from flushing stdio buffers copied from the parent. 126 marks a failed
    // chdir, 127 a failed exec. A relative program path is resolved after this chdir.
    if (!opt.cwd.empty() && ::chdir(opt.cwd.c_str()) != 0) ::_exit(126);
    ::setenv("CORVEL_KEYS_FILE", keys_path.c_str(), 1);
    ::unsetenv("CORVEL_KEYS");
    ::setenv("CORVEL_SCREEN_DUMP", dump_path.c_str(), 1);
    ::setenv("CORVEL_ROWS", std::to_string(opt.rows).c_str(), 1);
    if (!opt.adapter.empty()) ::setenv("CORVEL_ADAPTER", opt.adapter.c_str(), 1);
    // Applied last, so opt.env can override the variables set above.
    for (const auto& [k, v] : opt.env) ::setenv(k.c_str(), v.c_str(), 1);
    int in = ::open(in_path.c_str(), O_RDONLY);
    int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in >= 0) ::dup2(in, 0);
    if (out >= 0) ::dup2(out, 1);
    if (err >= 0) ::dup2(err, 2);
    // No controlling terminal: a program that tried the terminal anyway
    // fails instead of taking over the test runner's.
    ::setsid();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (pid > 0) {
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (true) {
      // WNOHANG lets the loop check the timeout between polls, about 2 ms apart. After SIGKILL the
      // wait blocks, so the child is reaped and status is filled in.
      pid_t w = ::waitpid(pid, &status, WNOHANG);
      if (w == pid) break;
      struct timespec now;
      clock_gettime(CLOCK_MONOTONIC, &now);
      if (now.tv_sec - start.tv_sec >= opt.timeout_seconds) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        break;
      }
      struct timespec d = {0, 2000000};
      nanosleep(&d, nullptr);
    }
  }
  // Read only once the child has ended, when its output is complete.
  HeadlessResult r = parse_dump_stream(slurp(dump_path));
  r.out = slurp(out_path);
  r.err = slurp(err_path);
  // A timed-out program normally shows as 128 + 9 = 137.
  if (pid < 0) r.status = -1;
  else if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) r.status = 128 + WTERMSIG(status);
  // rmdir needs an empty directory, so the files go first. Unlinking one that was never created
  // does no harm.
  for (const std::string& p : {dump_path, keys_path, in_path, out_path, err_path}) ::unlink(p.c_str());
  ::rmdir(dir);
  return r;
}

}  // namespace pc
