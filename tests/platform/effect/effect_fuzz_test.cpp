// Effect sources can come from a pack: every mutant of the real sources must be refused
// or built, never crash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/shader_sources.h"
#include "platform/gfx/effect.h"
#include "tests/support/gfx_test_device.h"
#include "tests/support/mutate.h"
#include "tools/sampledata/effect_file.h"

namespace {

class EffectFuzzTest : public gfxtest::DeviceTest {};

TEST_F(EffectFuzzTest, MutatedSourcesAreRefusedOrBuilt) {
  std::vector<std::string> seeds = {sampledata::EffectFileText(), GetBuiltinShaderSource(0),
                                    GetBuiltinShaderSource(3)};
  int built = 0, refused = 0;
  vorn_test::RunMutations(seeds, 1500, 0x5EFF, [&](const std::string& src) {
    std::string errors;
    plat::gfx::Effect* fx = plat::gfx::CreateEffect(src.data(), src.size(), &errors);
    if (!fx) {
      EXPECT_FALSE(errors.empty());
      ++refused;
      return;
    }
    ++built;
    // A built mutant still runs its first technique's passes.
    uint32_t passes = 0;
    if (plat::gfx::Begin(fx, &passes, 0)) {
      for (uint32_t p = 0; p < passes; ++p)
        if (plat::gfx::BeginPass(fx, p)) plat::gfx::EndPass(fx);
      plat::gfx::End(fx);
    }
    plat::gfx::ReleaseEffect(fx);
  });
  EXPECT_GE(built, 3);  // at least the seeds
  EXPECT_GT(refused, 0);
  plat::gfx::TakeGlError();
}

}  // namespace
