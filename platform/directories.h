// The system directory and the driver directory, as UTF-16 paths with '/' separators.
//
// The host may name the system directory (Tarn5SetSystemDirectory). Otherwise it is a private
// directory of the user, created 0700 on first use: $XDG_DATA_HOME/tarn5um, else
// $HOME/.local/share/tarn5um, else $XDG_RUNTIME_DIR/tarn5um, else /tmp/tarn5um-<uid>; the
// first that is (or can be made) a real directory owned by the user that no one else may
// write to. The default also gets the driver directory made inside it, for installed files.
// The directory is never a shared world-writable one.
#pragma once

#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>

namespace tarn5::platform {

// The longest system directory, so that it fits the 128-unit buffers the colour module asks
// with, and every side-file and driver-file path built from it fits 260 units.
inline constexpr std::size_t kMaxSystemDirectoryUnits = 127;
inline constexpr char16_t kDriverSubdirectory[] = u"/spool/drivers/w32x86/3";

// GetSystemDirectoryW: the units copied, terminator not counted; when the buffer is too small,
// the units it would need (terminator counted) and an empty string in the buffer; 0 (and an
// empty buffer) when there is no usable directory.
uint32_t GetSystemDirectory(std::span<char16_t> buffer);
// The system directory followed by kDriverSubdirectory, with the same results.
uint32_t GetDriverDirectory(std::span<char16_t> buffer);

// A directory path held without allocating: the system directory and the driver subdirectory.
struct DirectoryPath {
  char16_t units[kMaxSystemDirectoryUnits + std::size(kDriverSubdirectory)] = {};
  std::size_t length = 0;
  std::u16string_view View() const { return {units, length}; }
  std::size_t size() const { return length; }
  friend bool operator==(const DirectoryPath& a, std::u16string_view b) { return a.View() == b; }
};

// Empty when there is no usable directory.
DirectoryPath SystemDirectory();
DirectoryPath DriverDirectory();

// A file of the driver directory by name, for the files the driver installs (the message
// texts, the instruction pages): the driver directory followed by "/" and the name. When the
// system directory is the default one and the file is missing there or empty (a replay that
// found no file leaves an empty one), the copy installed with the library is used instead,
// when it exists: InstalledDriverDirectory() followed by "/" and the name. A host that names
// the system directory gets exactly its own driver directory. Empty when there is no usable
// directory or the path would not fit kMaxDriverFileUnits - 1 units.
inline constexpr std::size_t kMaxDriverFileUnits = 260;
struct DriverFilePath {
  char16_t units[kMaxDriverFileUnits] = {};  // zero-terminated
  std::size_t length = 0;
  std::u16string_view View() const { return {units, length}; }
};
DriverFilePath DriverFile(std::u16string_view name);

// Where `make install` puts the driver's data files: ${datadir}/tarn5um/driver, fixed when the
// library is built. The tests may point it elsewhere (null: back to the built-in one).
DriverFilePath InstalledDriverDirectory();
void SetInstalledDriverDirectory(const char* path);

// Null or empty: back to the default. A path that is longer than kMaxSystemDirectoryUnits or
// not valid UTF-8 leaves no usable directory, so side files fail to open rather than land
// somewhere the host did not ask for. Trailing '/' are dropped. The directory is not created.
void SetSystemDirectory(const char* path);

}  // namespace tarn5::platform
