/*
 * Checks that copying a file into an open handle puts its bytes at the given position, and that an
 * empty or missing source leaves the target's bytes alone.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/dos/copy_range.h"
#include "platform/dos/dos.h"

namespace fs = std::filesystem;

TEST(CopyRange, AFileGoesInWholeAtThePosition) {
  const fs::path d = fs::path(CORVEL_TEST_TMP) / "copy_range";
  fs::remove_all(d);
  fs::create_directories(d);
  std::string big(300000, '\0');
  // The pattern repeats every 256 bytes, so a block lost or shifted by another distance shows in
  // the comparison.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  std::ofstream(d / "from", std::ios::binary) << big;
  std::ofstream(d / "empty", std::ios::binary);
  int h = dos::create((d / "to").string());
  ASSERT_GE(h, 3);
  ASSERT_EQ(dos::write_at(h, 0, "head", 4), 4);
  EXPECT_EQ(dos::copy_file_into((d / "from").string(), h, 10), static_cast<long>(big.size()));
  EXPECT_EQ(dos::copy_file_into((d / "empty").string(), h, 3), 0);
  EXPECT_EQ(dos::copy_file_into((d / "missing").string(), h, 0), -1);
  EXPECT_EQ(dos::last_error(), dos::err_file_not_found);
  dos::close(h);
  std::ifstream in(d / "to", std::ios::binary);
  std::stringstream got;
  got << in.rdbuf();
  // "head" ends at 4 and the copy starts at 10, so the six bytes between read as zeros.
  EXPECT_EQ(got.str(), std::string("head", 4) + std::string(6, '\0') + big);
}
