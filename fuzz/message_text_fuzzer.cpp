// Reads the input as the message-text file: every key of every section the prompts use, a few
// more names (empty, blank, odd case), and the four prompts themselves through a handler that
// checks what it is shown. Every text must come back terminated, no longer than its buffer,
// with the count returned matching it and no lone surrogate in it.
//
// The file lives in a private directory made once per process, standing for the system
// directory; each input is written over it.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "fuzz/scratch_directory.h"
#include "include/tarn5um.h"
#include "modes/prompts.h"
#include "platform/profile.h"
#include "platform/utf16.h"

namespace {

struct Name {
  const char16_t* section;
  const char16_t* key;
};
constexpr Name kNames[] = {
    {u"COLORFB", u"OVERLAYLOAD_STR"},
    {u"COLORFB", u"OVERLAYCREATE_STR"},
    {u"COLORFB", u"OVERLAYCREATE_STR1"},
    {u"Booklet Dialog", u"MODEL_STR"},
    {u"Booklet Dialog", u"BOOKLET_STR1"},
    {u"Booklet Dialog", u"BOOKLET_STR2"},
    {u"Booklet Dialog", u"BOOKLET_STR3"},
    {u"Booklet Dialog", u"BOOKLET_STR4"},
    {u"Booklet Dialog", u"BOOKLET_STR5"},
    {u"Duplex Dialog", u"MODEL_STR"},
    {u"Duplex Dialog", u"DUPLEX_STR1"},
    {u"Duplex Dialog", u"DUPLEX_STR2"},
    {u"Duplex Dialog", u"DUPLEX_STR3"},
    {u"Duplex Dialog", u"DUPLEX_STR4"},
    {u"Duplex Dialog", u"DUPLEX_STR5"},
    {u"duplex dialog", u"duplex_str1"},
    {u"", u""},
    {u" ", u"="},
    {u"[", u"]"},
    {u"\u00DCBER", u"\u00FCber"},
};

bool WellFormed(const char16_t* text, std::size_t maxUnits) {
  std::size_t n = 0;
  for (; text[n] != 0; ++n) {
    if (n >= maxUnits) return false;
    const char16_t c = text[n];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (text[n + 1] < 0xDC00 || text[n + 1] > 0xDFFF) return false;
      ++n;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return n <= maxUnits;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

// The prompts' texts: captions of up to 255 units, texts no longer than their buffers.
int OnPrompt(void*, const char16_t* text, const char16_t* caption, uint32_t flags) {
  Check(WellFormed(caption, 255));
  Check(WellFormed(text, 255 + 1 + 520));
  return int(flags & 1) + 1;
}

struct Place {
  std::string system, file;
  std::u16string wide;
  Place() {
    system = tarn5::fuzzing::ScratchDirectory();
    Check(!system.empty());
    const std::string driver = system + "/spool/drivers/w32x86/3";
    for (const char* part :
         {"/spool", "/spool/drivers", "/spool/drivers/w32x86", "/spool/drivers/w32x86/3"})
      ::mkdir((system + part).c_str(), 0700);
    file = driver + "/tarn5su.dat";
    wide = tarn5::platform::Utf8ToUtf16(file);
    Tarn5SetSystemDirectory(system.c_str());
    Tarn5SetPromptHandler(OnPrompt, nullptr);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static Place place;
  {
    const int fd = ::open(place.file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Check(fd >= 0);
    for (std::size_t at = 0; at < size;) {
      const ssize_t n = ::write(fd, data + at, size - at);
      Check(n > 0);
      at += std::size_t(n);
    }
    ::close(fd);
  }
  // Small buffers for a few names only: each read is a read of the whole file.
  for (std::size_t i = 0; i < std::size(kNames); ++i)
    for (uint32_t units : {256u, 2u, 1u}) {
      if (units < 256 && i % 5 != 0) continue;
      const Name& name = kNames[i];
      char16_t buffer[256];
      const uint32_t n = tarn5::platform::GetPrivateProfileString(
          name.section, name.key, name.key, buffer, units, place.wide.c_str());
      Check(n < units && buffer[n] == 0 && WellFormed(buffer, units - 1));
      Check(tarn5::platform::BoundedLength(buffer, 256) == n);
    }
  const char16_t overlay[] = u"/home/user/overlay.ovl";
  tarn5::AskOverlayUse(overlay);
  tarn5::AskOverlayCreate(overlay);
  tarn5::AskBetweenPasses(tarn5::PassPrompt::Booklet);
  tarn5::AskBetweenPasses(tarn5::PassPrompt::Duplex);
  return 0;
}
