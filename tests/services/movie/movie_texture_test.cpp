// The movie as the title scene shows it: the latest frame copied into a texture and drawn
// over the screen, read back from the back buffer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "engine/app.h"
#include "engine/texture.h"
#include "platform/os/os.h"
#include "services/movie.h"
#include "support/image_gl_fixture.h"
#include "tools/sampledata/mpeg_writer.h"
#include "tools/sampledata/png_writer.h"

namespace gfx = plat::gfx;

namespace {

std::atomic<uint32_t> g_now{1000};
uint32_t TestClock() { return g_now.load(); }

const sampledata::TestMovieParams kMovie;  // 128 x 96, 30 fps, 45 frames

bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int s = 0; s < 24; s += 8)
    if (std::abs(int(a >> s & 255) - int(b >> s & 255)) > tolerance) return false;
  return true;
}

class MovieTextureTest : public vorn_test::ImageGlTest {
 protected:
  static void SetUpTestSuite() {
    ImageGlTest::SetUpTestSuite();
    EnterScratchFolder("vorn_movie_tex_");
    ASSERT_TRUE(plat::CreateFolder("Movie"));
    std::string movie = sampledata::WriteTestMovie(kMovie);
    ASSERT_FALSE(movie.empty());
    ASSERT_TRUE(sampledata::WriteBytesToFile("Movie/Op.mpg", movie));
  }

  void SetUp() override {
    ImageGlTest::SetUp();
    plat::SetClockOverride(TestClock);
    ASSERT_TRUE(InitMovies(g_App, 0));
    // The title's frame texture is larger than the movie and holds other pictures too.
    ASSERT_TRUE(tex_.Create(256, 128, 0, gfx::kFmtA8R8G8B8, gfx::kPoolManaged));
    ASSERT_TRUE(tex_.Fill(0xFF808080u));
  }
  void TearDown() override {
    ShutdownMovies();
    plat::SetClockOverride(nullptr);
  }

  // Copies the movie's latest frame into the texture and draws its width x height part
  // over the whole back buffer; the frame number the screen then shows, -1 when the
  // picture is not the movie's the right way up.
  int DrawnFrame() {
    EXPECT_TRUE(plat::WaitMoviesDecodedForTests(10000)) << "decoder hang guard";
    CMovie* m = GetMovie(0);
    const uint8_t* frame = m->GetFrame();
    if (!frame) return -2;
    EXPECT_TRUE(tex_.WriteRGB(m->GetWidth(), m->GetHeight(), frame));
    ClearTo(0xFF000000u);
    const gfx::Rect src{0, 0, int32_t(m->GetWidth()), int32_t(m->GetHeight())};
    EXPECT_TRUE(tex_.DrawStretched(nullptr, &src, 0xFFFFFFFFu, 0));
    // Screen pixel of a movie pixel: the screen is 320 x 240, the movie 128 x 96 (x 2.5).
    auto at = [](int mx, int my) { return Rgb(mx * 5 / 2 + 1, my * 5 / 2 + 1); };
    const int qx[2] = {32, 96}, qy[2] = {12, 84};
    for (int x : qx)
      for (int y : qy)
        if (!Near(at(x, y), sampledata::TestMovieColour(kMovie, 0, x, y), 48)) return -1;
    int n = 0;
    for (int cell = 0; cell < 8; ++cell) {
      uint32_t c = at(cell * 16 + 8, 48);
      if (!Near(c, 0xFFFFFF, 100) && !Near(c, 0, 100)) return -1;
      n = n * 2 + (Near(c, 0xFFFFFF, 100) ? 1 : 0);
    }
    return n;
  }

  CTexture tex_;
};

}  // namespace

TEST_F(MovieTextureTest, PlaysIntoATextureTheRightWayUpAndRestartsFromTheFirstFrame) {
  ASSERT_TRUE(OpenMovie("Movie\\Op.mpg", 0));
  ASSERT_TRUE(StartMovie(0));
  EXPECT_EQ(DrawnFrame(), 0);
  g_now += 700;
  EXPECT_EQ(DrawnFrame(), 21);
  // The texture outside the frame keeps what it had.
  const gfx::Rect outside{200, 0, 256, 128};
  ClearTo(0xFF000000u);
  tex_.DrawStretched(nullptr, &outside, 0xFFFFFFFFu, 0);
  EXPECT_EQ(Rgb(160, 120), 0x808080u);

  ASSERT_TRUE(StopMovie(0));
  EXPECT_EQ(GetMovie(0)->GetFrame(), nullptr);
  ASSERT_TRUE(StartMovie(0));
  EXPECT_EQ(DrawnFrame(), 0);
  g_now += 100;
  EXPECT_EQ(DrawnFrame(), 3);
}
