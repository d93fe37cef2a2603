/*
 * Loads a real system library, calls a function found in it by name, and checks that missing
 * names, null arguments and a refused dlopen give null or false.
 */
#include "platform/dynamic_library.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/system_calls.h"

namespace tarn5::platform {
namespace {

TEST(DynamicLibrary, LoadLookUpAndFree) {
  DynamicLibrary maths = DynamicLibrary::Load(u"libm.so.6");
  ASSERT_TRUE(maths);
  auto* cosine = reinterpret_cast<double (*)(double)>(maths.Symbol("cos"));
  ASSERT_NE(cosine, nullptr);
  EXPECT_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(maths.Symbol("QvIcmCreateTransform"), nullptr);
  EXPECT_EQ(maths.Symbol(nullptr), nullptr);

  // The move empties the source, and Release hands out the raw handle, so the library is freed
  // through that one handle.
  DynamicLibrary moved = std::move(maths);
  EXPECT_FALSE(maths);
  EXPECT_TRUE(moved);
  EXPECT_TRUE(FreeLibrary(moved.Release()));
}

TEST(DynamicLibrary, MissingLibrariesAndRefusals) {
  EXPECT_FALSE(DynamicLibrary::Load(u"qvicm-not-installed.so"));
  EXPECT_EQ(LoadLibrary(static_cast<const char16_t*>(nullptr)), nullptr);
  EXPECT_EQ(LoadLibrary(""), nullptr);
  EXPECT_EQ(GetProcAddress(nullptr, "cos"), nullptr);
  EXPECT_FALSE(FreeLibrary(nullptr));

  SystemCalls calls = RealSystemCalls();
  // The same library loads in the test above, so the failure here comes from the replaced call.
  calls.dlopen = [](const char*, int) -> void* { return nullptr; };
  ScopedSystemCalls seam(calls);
  EXPECT_FALSE(DynamicLibrary::Load("libm.so.6"));
}

}  // namespace
}  // namespace tarn5::platform
