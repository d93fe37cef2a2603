// A private system directory per test, so that the side files of one test never meet another's.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "include/tarn5um.h"
#include "tests/platform/temp_dir.h"
#include "tests/support/side_file_record.h"

namespace tarn5::testing {

class SideFileTest : public ::testing::Test {
 protected:
  void SetUp() override { Tarn5SetSystemDirectory(dir.path().c_str()); }
  void TearDown() override { Tarn5SetSystemDirectory(nullptr); }

  // The driver directory of the test's system directory, made on the first call.
  std::string DriverDirectory() const {
    const std::string driver = dir.path() + "/spool/drivers/w32x86/3";
    std::filesystem::create_directories(driver);
    return driver;
  }

  // Installs the instruction page `name` in the driver directory: one record of the display
  // list, tag 0.
  void InstallInstructionPage(const std::string& name, std::span<const uint8_t> dl) const {
    std::vector<uint8_t> file;
    AddRecord(file, dl, 0);
    WriteBytes(DriverDirectory() + "/" + name, std::string(file.begin(), file.end()));
  }

  TempDir dir;
};

}  // namespace tarn5::testing
