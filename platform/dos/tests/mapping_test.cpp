#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/mapping.h"

namespace fs = std::filesystem;

// The view reads the file, keeps its own changes, and reads zero past the
// file's end (also past the file's last page) without touching the file.
TEST(Mapping, PrivateViewOfAFile) {
  const fs::path p = fs::path(CORVEL_TEST_TMP) / "mapping_view.bin";
  std::string bytes(10000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
  {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  int h = dos::open(p.string(), dos::open_mode::read_write);
  ASSERT_GE(h, 3);
  dos::private_mapping view;
  ASSERT_TRUE(view.map(h, bytes.size(), 3 * 65536));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.data()), bytes.size()), bytes);
  for (std::size_t at : {bytes.size(), std::size_t{12287}, std::size_t{12288}, std::size_t{3 * 65536 - 1}})
    EXPECT_EQ(view.data()[at], 0) << at;
  view.data()[5] = 'X';
  view.data()[70000] = 'Y';
  EXPECT_EQ(view.data()[5], 'X');
  EXPECT_EQ(view.data()[70000], 'Y');
  // The file changes only by writes, which the view's untouched pages show.
  char got[8] = {};
  EXPECT_EQ(dos::read_at(h, 5, got, 1), 1);
  EXPECT_EQ(got[0], bytes[5]);
  EXPECT_EQ(dos::write_at(h, 9000, "QQ", 2), 2);
  EXPECT_EQ(view.data()[9000], 'Q');
  EXPECT_EQ(dos::file_length(h), 10000);
  // Moved, the view stays one.
  dos::private_mapping moved = std::move(view);
  EXPECT_EQ(view.data(), nullptr);
  EXPECT_EQ(moved.data()[5], 'X');
  moved.unmap();
  EXPECT_FALSE(moved.map(h, 10, 5));  // room below the length
  dos::close(h);
}
