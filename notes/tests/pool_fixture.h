// A fresh emulated PC and an empty note pool for each test.
#pragma once

#include <gtest/gtest.h>

#include "config/params.h"
#include "notes/lines.h"
#include "notes/note.h"
#include "notes/pool.h"
#include "platform/pc/ems.h"
#include "platform/pc/pc.h"

class PoolTest : public ::testing::Test {
 protected:
  void SetUp() override { fresh(false); }
  void TearDown() override {
    pc::set_ems_present(true);
    pc::set_ems_pages(32);
    pool_reset();
    pile = Pile{};
  }
  // Power-on state with or without an expanded-memory manager.
  void fresh(bool ems, int pile_k = 41) {
    pc::set_ems_present(ems);
    pc::set_ems_pages(32);
    pc::reset(pc::Adapter::vga, 25);
    pool_reset();
    pile = Pile{};
    notes_params().pile_memory_k = std::uint8_t(pile_k);
  }
  static unsigned offset(const void* p) {
    return unsigned(static_cast<const std::uint8_t*>(p) - pc::mem(pool_info().segment, 0));
  }
};
