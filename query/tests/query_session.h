// The index in the current directory opened in this process as ixseek opens
// it, on a 25-row screen, for tests that run queries without the program.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "config/params.h"
#include "platform/pc/pc.h"
#include "query/ixseek.h"
#include "query/query.h"
#include "screen/screen.h"

namespace ixtest {

// Call through ASSERT_NO_FATAL_FAILURE.
inline void open_query_session() {
  pc::reset(pc::Adapter::vga, 25);
  screen_init_ixseek(ixseek_params(), ixseek_own_error_text);
  save_video_state();
  enter_text_mode();
  ix.rows = 25;
  ix.list_rows = 21;
  ix.status_row = 22;
  ASSERT_EQ(open_index("idx.wix"), 0);
  ASSERT_EQ(load_query_stop_words(), 0);
  ASSERT_EQ(allocate_query_state(), 0);
  ASSERT_EQ(setup_file_list(), 0);
  std::strcpy(ix.filespec, "*.*");
}

inline void close_query_session() {
  release_file_list();
  release_query_state();
  release_stop_words();
  close_index();
}

}  // namespace ixtest
