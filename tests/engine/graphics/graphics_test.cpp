// Device start-up, frames, display-mode changes and recovery from a lost device.
#include <thread>

#include "engine/camera.h"
#include "engine/shaders.h"
#include "engine/meshslots.h"
#include "engine/texture_slots.h"
#include "engine/texture.h"
#include "graphics_fixture.h"

namespace {

namespace gfx = plat::gfx;
using graphicstest::Boxes;
using graphicstest::Messages;

// A window but no device, so each test calls InitGraphics itself.
class Startup : public graphicstest::WindowTest {};

TEST_F(Startup, FallBackOrderAndFailureTexts) {
  // Device creation tries hardware with mixed, then hardware, then software vertex processing,
  // then reference with software, and the i-th hook fails the i-th try. When all fail, or no
  // object or no capabilities can be had, InitGraphics returns false, leaves no device and shows
  // exactly one message box with the matching text.
  struct Case {
    const char* name;
    gfx::FailureHooks hooks;
    bool ok;
    uint32_t type, vertexProcessing;
    int error;  // expected message box, -1 for none
  };
  // Flags in order: fail the object, the hardware caps query, the reference caps query, then each
  // of the four device tries.
  auto hooks = [](bool obj, bool capsHal, bool capsRef, bool c0, bool c1, bool c2, bool c3) {
    gfx::FailureHooks h;
    h.failCreateObject = obj;
    h.failCapsHardware = capsHal;
    h.failCapsReference = capsRef;
    h.failCreateDevice[0] = c0;
    h.failCreateDevice[1] = c1;
    h.failCreateDevice[2] = c2;
    h.failCreateDevice[3] = c3;
    return h;
  };
  const Case cases[] = {
      {"first try", hooks(0, 0, 0, 0, 0, 0, 0), true, gfx::kDeviceHardware, gfx::kVpMixed, -1},
      {"mixed fails", hooks(0, 0, 0, 1, 0, 0, 0), true, gfx::kDeviceHardware, gfx::kVpHardware, -1},
      {"two fail", hooks(0, 0, 0, 1, 1, 0, 0), true, gfx::kDeviceHardware, gfx::kVpSoftware, -1},
      {"hardware fails", hooks(0, 0, 0, 1, 1, 1, 0), true, gfx::kDeviceReference, gfx::kVpSoftware, -1},
      {"all fail", hooks(0, 0, 0, 1, 1, 1, 1), false, 0, 0, kGfxErrCreate},
      {"no object", hooks(1, 0, 0, 0, 0, 0, 0), false, 0, 0, kGfxErrObject},
      {"caps by reference", hooks(0, 1, 0, 0, 0, 0, 0), true, gfx::kDeviceHardware, gfx::kVpMixed, -1},
      {"no caps", hooks(0, 1, 1, 0, 0, 0, 0), false, 0, 0, kGfxErrCheck},
  };
  for (const Case& c : cases) {
    Boxes().clear();
    gfx::SetFailureHooks(c.hooks);
    bool ok = InitGraphics(&app_, 0, 0, 0);
    EXPECT_EQ(ok, c.ok) << c.name;
    if (ok) {
      gfx::Caps caps{};
      ASSERT_TRUE(gfx::GetDeviceCaps(&caps));
      EXPECT_EQ(caps.deviceType, c.type) << c.name;
      EXPECT_EQ(gfx::GetVertexProcessing(), c.vertexProcessing) << c.name;
      EXPECT_TRUE(Boxes().empty()) << c.name;
    } else {
      EXPECT_EQ(GetGraphicsDevice(), nullptr) << c.name;
      ASSERT_EQ(Boxes().size(), 1u) << c.name;
      EXPECT_EQ(Boxes()[0], std::string("错误 |") + GraphicsErrorText(c.error)) << c.name;
    }
    // Shut down after each row so the next InitGraphics starts with no device.
    ShutdownGraphics();
  }
  // The capability check that answered is the one recorded.
  gfx::SetFailureHooks(hooks(0, 1, 0, 0, 0, 0, 0));
  // With the hardware caps query failing, the reference query answers, and its type is what
  // g_DeviceInfo records even though the device made is hardware.
  ASSERT_TRUE(InitGraphics(&app_, 0, 0, 0));
  EXPECT_EQ(g_DeviceInfo.deviceType, uint32_t(gfx::kDeviceReference));
}

TEST_F(Startup, DeviceInfoDefaultsAndFirstFrame) {
  // Keeps the presented frame so the first present can be read back; switched off at the end.
  gfx::SetKeepPresentedFrame(true);
  ASSERT_TRUE(InitGraphics(&app_, 0, 0, 0));
  EXPECT_EQ(g_DeviceInfo.vertexShaderVersion, 0xFFFE0200u);
  EXPECT_EQ(g_DeviceInfo.pixelShaderVersion, 0xFFFF0200u);
  EXPECT_EQ(g_DeviceInfo.adapterCount, 1u);
  ASSERT_EQ(g_DeviceInfo.backBufferFormatCount, 5u);
  EXPECT_EQ(g_DeviceInfo.backBufferFormats[0], uint32_t(gfx::kFmtA8R8G8B8));
  EXPECT_EQ(g_DeviceInfo.backBufferFormats[2], 0u) << "16-bit back buffers are not offered";
  EXPECT_EQ(GetBackBufferFormat(), uint32_t(gfx::kFmtA8R8G8B8));
  ASSERT_EQ(g_DeviceInfo.textureFormatCount, 8u);
  EXPECT_EQ(g_DeviceInfo.textureFormats[0], uint32_t(gfx::kFmtA4R4G4B4));
  EXPECT_EQ(g_TextureFormat, 0u);
  EXPECT_EQ(GetBlendMode(), 1u);
  EXPECT_EQ(g_Ambient, 0xFF404040u);
  EXPECT_EQ(gfx::GetRenderState(gfx::kRsAlphaRef), 5u);
  EXPECT_EQ(gfx::GetRenderState(gfx::kRsAlphaFunc), uint32_t(gfx::kCmpGreater));
  EXPECT_EQ(gfx::GetRenderState(gfx::kRsCullMode), uint32_t(gfx::kCullNone));
  EXPECT_EQ(gfx::GetRenderState(gfx::kRsSrcBlend), uint32_t(gfx::kBlendSrcAlpha));
  EXPECT_EQ(gfx::GetSamplerState(0, gfx::kSampMinFilter), uint32_t(gfx::kFilterLinear));
  EXPECT_EQ(g_ViewInfo.width, 160u);
  EXPECT_EQ(g_ViewInfo.height, 120u);
  // The window showed black at once.
  gfxtest::Rgba p{};
  ASSERT_TRUE(gfx::ReadPresentedPixels(80, 60, 1, 1, &p.r));
  EXPECT_TRUE(gfxtest::Near(p, 0, 0, 0)) << p;
  gfx::SetKeepPresentedFrame(false);
}

TEST_F(Startup, WindowedWithoutBackBufferFormatsButNoFullScreen) {
  // With every back-buffer format refused the format is 0: a full-screen change fails, yet the
  // windowed change and frames still succeed.
  gfx::FailureHooks h;
  h.refuseBackBufferFormats = true;
  gfx::SetFailureHooks(h);
  ASSERT_TRUE(InitGraphics(&app_, 0, 0, 0));
  EXPECT_EQ(GetBackBufferFormat(), 0u);
  EXPECT_FALSE(ChangeDisplayMode(true, true, 160, 120));
  // Back in a window, the device still works.
  EXPECT_TRUE(ChangeDisplayMode(true, false, 160, 120));
  EXPECT_TRUE(BeginFrame());
  EXPECT_TRUE(EndFrame());
}

class Frames : public graphicstest::GraphicsTest {};

TEST_F(Frames, BeginFrameClearsColourDepthAndStencil) {
  // Clearing to white, depth 0 and stencil 7 first makes BeginFrame's own clear visible.
  gfx::ClearTarget(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer | gfx::kClearStencil, 0xFFFFFFFF, 0.0f, 7);
  ASSERT_TRUE(BeginFrame());
  EXPECT_TRUE(gfxtest::Near(Pixel(5, 5), 0, 0, 0));
  // Depth 1 and stencil 0: a quad at depth 0.9 passes both tests.
  Begin2D();
  gfx::SetRenderState(gfx::kRsZEnable, 1);
  gfx::SetRenderState(gfx::kRsZFunc, gfx::kCmpLess);
  gfx::SetRenderState(gfx::kRsStencilEnable, 1);
  gfx::SetRenderState(gfx::kRsStencilFunc, gfx::kCmpEqual);
  gfx::SetRenderState(gfx::kRsStencilRef, 0);
  gfxtest::FillQuad(0, 0, 10, 10, 0xFFFF0000, 0.9f);
  EXPECT_TRUE(gfxtest::Near(Pixel(5, 5), 255, 0, 0)) << Pixel(5, 5);
  gfx::SetRenderState(gfx::kRsStencilEnable, 0);
  EXPECT_FALSE(BeginFrame()) << "a scene is already open";
  EXPECT_TRUE(EndFrame());
}

// One real render target, which must be given up for the reset to succeed and must be
// back with its size afterwards.
struct DevicePool {
  // True when render target 0 exists, has a device texture and its top level is 64 by 64.
  static bool Back() {
    CTexture* t = GetRenderTarget(0);
    uint32_t w = 0, h = 0;
    return t && t->GetD3DTexture() && gfx::TextureLevelSize(t->GetD3DTexture(), 0, &w, &h) && w == 64 && h == 64;
  }
};

class Recovery : public graphicstest::GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    // The render target whose return after a reset DevicePool::Back checks.
    ASSERT_NE(CreateRenderTarget(64, 64, GetBackBufferFormat(), 0), nullptr);
  }

  // A scene with a camera, a projection, fog, a light and blend mode 4.
  static void SetScene() {
    CVector3 eye(0, 2, -10), at(0, 0, 0), up(0, 1, 0);
    SetCameraLookAt(0, 1, &eye, &at, &up, 0);
    SetPerspective(60, -1, 0.1f, 20000, 0);
    SetFog(0xFF102030, 5, 50);
    CVector3 dir(1, -1, 0);
    SetDirectionalLight(100, &dir, 0xFFFFFFFF, 0, 0xFF202020, 1);
    SetBlendMode(kBlendAdd);
  }
};

// A loss that can be reset at once is recovered by the next frame: the target is back, blend mode
// returns to 1 with source-alpha states instead of the additive mode set before, view and
// projection match, fog and light 1 are on again, and kMsgDeviceRestored arrives exactly once.
TEST_F(Recovery, LostDeviceComesBackWithItsStatesAndOneMessage) {
  SetScene();
  gfx::Matrix projBefore = gfx::GetTransform(gfx::kTsProjection);
  gfx::SimulateDeviceLoss(0);  // lost, and resettable at once
  ASSERT_TRUE(BeginFrame());
  ASSERT_TRUE(EndFrame());
  EXPECT_TRUE(DevicePool::Back());
  EXPECT_EQ(GetBlendMode(), 1u);
  EXPECT_EQ(gfx::GetRenderState(gfx::kRsSrcBlend), uint32_t(gfx::kBlendSrcAlpha));
  EXPECT_EQ(gfx::GetRenderState(gfx::kRsDestBlend), uint32_t(gfx::kBlendInvSrcAlpha));
  gfx::Matrix view = gfx::GetTransform(gfx::kTsView);
  EXPECT_EQ(0, std::memcmp(view.m, GetViewMatrix()->m, sizeof view.m));
  gfx::Matrix proj = gfx::GetTransform(gfx::kTsProjection);
  EXPECT_EQ(0, std::memcmp(proj.m, projBefore.m, sizeof proj.m));
  EXPECT_EQ(gfx::GetRenderState(gfx::kRsFogEnable), 1u);
  EXPECT_EQ(gfx::GetRenderState(gfx::kRsFogColor), 0xFF102030u);
  EXPECT_EQ(gfx::GetRenderState(gfx::kRsAlphaRef), 5u) << "default states applied again";
  EXPECT_TRUE(gfx::GetLightEnable(1));
  EXPECT_FALSE(gfx::GetLightEnable(0));
  ASSERT_EQ(std::count(Messages().begin(), Messages().end(), kMsgDeviceRestored), 1);
  // The next frame presents normally and sends nothing more.
  ASSERT_TRUE(BeginFrame());
  ASSERT_TRUE(EndFrame());
  EXPECT_EQ(std::count(Messages().begin(), Messages().end(), kMsgDeviceRestored), 1);
}

TEST_F(Recovery, FramesFailWhileTheDeviceStaysLost) {
  SetScene();
  // With one more lost check the first EndFrame fails and sends nothing; the next frame recovers
  // and sends the message once.
  gfx::SimulateDeviceLoss(1);  // one more check reports the loss
  BeginFrame();
  EXPECT_FALSE(EndFrame()) << "still lost: waits and gives up for this frame";
  EXPECT_EQ(std::count(Messages().begin(), Messages().end(), kMsgDeviceRestored), 0);
  BeginFrame();
  EXPECT_TRUE(EndFrame());
  EXPECT_EQ(std::count(Messages().begin(), Messages().end(), kMsgDeviceRestored), 1);
  EXPECT_EQ(GetBlendMode(), 1u);
}

// A loading thread that recovers while the main thread is not pumping messages must not
// wait for the main thread; the message arrives when the main thread pumps again.
TEST_F(Recovery, RecoveryOnALoadingThreadDoesNotWaitForTheMainThread) {
  SetScene();
  gfx::ContextLock lock;
  // The main thread gives up the context so the loader can take it through the lock.
  gfx::ReleaseContext();
  gfx::SimulateDeviceLoss(0);
  bool ended = false;
  std::thread loader([&] {
    lock.Enter();
    BeginFrame();
    ended = EndFrame();
    lock.Leave();
  });
  // Joined without pumping, so the restored message cannot be delivered before Pump runs.
  loader.join();  // the main thread does not pump while it waits
  EXPECT_TRUE(ended);
  EXPECT_EQ(std::count(Messages().begin(), Messages().end(), kMsgDeviceRestored), 0);
  Pump();
  EXPECT_EQ(std::count(Messages().begin(), Messages().end(), kMsgDeviceRestored), 1);
}

// A display-mode change resets the device and restores the render target and default states, but
// sends no restored message even after pumping.
TEST_F(Recovery, DisplayModeChangeRestoresWithoutTheMessage) {
  SetScene();
  ASSERT_TRUE(ChangeDisplayMode(true, false, 160, 120));
  EXPECT_TRUE(DevicePool::Back());
  EXPECT_EQ(GetBlendMode(), 1u);
  EXPECT_EQ(gfx::GetRenderState(gfx::kRsFogEnable), 1u);
  Pump();
  EXPECT_EQ(std::count(Messages().begin(), Messages().end(), kMsgDeviceRestored), 0);
}

}  // namespace
