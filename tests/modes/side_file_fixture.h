// A private system directory per test, so that the side files of one test never meet another's.
#pragma once

#include <gtest/gtest.h>

#include "include/tarn5um.h"
#include "tests/platform/temp_dir.h"

namespace tarn5::testing {

class SideFileTest : public ::testing::Test {
 protected:
  void SetUp() override { Tarn5SetSystemDirectory(dir.path().c_str()); }
  void TearDown() override { Tarn5SetSystemDirectory(nullptr); }
  TempDir dir;
};

}  // namespace tarn5::testing
