// A hidden window (SDL on Linux, Win32 on Windows) with a GL 3.2 core context and a drawing
// context for tests that render and read pixels back. Frames go to an offscreen framebuffer
// of the fixture's size, so the pixels are defined whether or not the window is mapped.
// Skips without an X display on Linux.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <windows.h>

#include "platform/win32/gl_context_win32.h"
#else
#include <SDL.h>
#endif
#include <gtest/gtest.h>

#include "base/resource.h"
#include "ui/draw.h"
#include "ui/gl_api.h"
#include "ui/ui.h"
#include "ui/values.h"

class GlTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 240;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(open_context());
    if (IsSkipped()) return;

    glGenFramebuffers(1, &fbo_);
    glGenRenderbuffers(2, rbo_);
    glBindRenderbuffer(GL_RENDERBUFFER, rbo_[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
    glBindRenderbuffer(GL_RENDERBUFFER, rbo_[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kWidth, kHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rbo_[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              rbo_[1]);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER),
              static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));

    draw_ = draw_new();
    ASSERT_NE(draw_, nullptr);
    ASSERT_NE(draw_->vg, nullptr);
    font_ = resource_load("RobotoLight", &font_size_);
    if (!font_)
      font_ = load_file("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Light.ttf",
                        &font_size_);
    ASSERT_NE(font_, nullptr) << "no Roboto Light face";
    ASSERT_EQ(draw_add_text_font(draw_, font_size_, font_), 0) << "the text face is font 0";
  }

  void TearDown() override {
    if (draw_) draw_free(draw_);
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (rbo_[0]) glDeleteRenderbuffers(2, rbo_);
    close_context();
    free(font_);
  }

  // Starts a frame of the fixture's size cleared to the window's background.
  void begin() {
    draw_begin(draw_, kWidth, kHeight, 1);
    draw_clear(draw_, theme_background());
  }
  void end() {
    draw_end(draw_);
    glFinish();
  }

  // The colour word at (x, y), top-left origin, as 0xAARRGGBB.
  static uint32_t pixel(int x, int y) {
    uint32_t word = 0;
    glReadPixels(x, kHeight - 1 - y, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, &word);
    return word;
  }

  static std::string hex(uint32_t c) {
    char text[16];
    snprintf(text, sizeof text, "0x%08x", c);
    return text;
  }

  // Equal within tol per byte; the failure shows both words.
  static ::testing::AssertionResult ColorNear(uint32_t got, uint32_t want, int tol = 2) {
    for (int shift = 0; shift < 32; shift += 8) {
      const int a = static_cast<int>((got >> shift) & 0xff);
      const int b = static_cast<int>((want >> shift) & 0xff);
      if (abs(a - b) > tol)
        return ::testing::AssertionFailure() << "pixel " << hex(got) << ", expected " << hex(want);
    }
    return ::testing::AssertionSuccess();
  }

  static unsigned char* load_file(const char* path, uint32_t* size) {
    FILE* f = fopen(path, "rb");
    if (!f) return nullptr;
    fseek(f, 0, SEEK_END);
    const long n = ftell(f);
    fseek(f, 0, SEEK_SET);
    unsigned char* bytes = static_cast<unsigned char*>(malloc(static_cast<size_t>(n)));
    const size_t got = fread(bytes, 1, static_cast<size_t>(n), f);
    fclose(f);
    *size = static_cast<uint32_t>(got);
    return bytes;
  }

  draw_s* draw_ = nullptr;

 private:
#ifdef _WIN32
  // The window back end's own pixel format and context creation, on a hidden window of the
  // system's static class; the GL function table is filled from this context.
  void open_context() {
    window_ = CreateWindowExW(0, L"STATIC", L"vornix test", WS_POPUP, 0, 0, kWidth, kHeight,
                              nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window_, nullptr) << "CreateWindowExW failed: " << GetLastError();
    dc_ = GetDC(window_);
    const char* why = "";
    ASSERT_TRUE(gl_context_pixel_format(dc_, &why)) << why;
    context_ = gl_context_create(dc_, &why);
    ASSERT_NE(context_, nullptr) << why;
    ASSERT_TRUE(gl_api_load(gl_context_proc)) << "GL 3.2 functions missing";
  }
  void close_context() {
    if (context_) {
      wglMakeCurrent(nullptr, nullptr);
      wglDeleteContext(context_);
    }
    if (dc_) ReleaseDC(window_, dc_);
    if (window_) DestroyWindow(window_);
  }

  HWND window_ = nullptr;
  HDC dc_ = nullptr;
  HGLRC context_ = nullptr;
#else
  void open_context() {
    const char* display = getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display (run under xvfb-run)";
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no video: " << SDL_GetError();
    video_ = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window_ = SDL_CreateWindow("vornix test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    context_ = SDL_GL_CreateContext(window_);
    ASSERT_NE(context_, nullptr) << SDL_GetError();
    ASSERT_EQ(SDL_GL_MakeCurrent(window_, context_), 0) << SDL_GetError();
  }
  void close_context() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool video_ = false;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
#endif
  GLuint fbo_ = 0;
  GLuint rbo_[2] = {0, 0};
  unsigned char* font_ = nullptr;
  uint32_t font_size_ = 0;
};

// A GlTest with a widget tree on a value store of its own, drawn over the whole frame.
class GlUiTest : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    values = values_new();
    ui = ui_new(values);
  }
  void TearDown() override {
    ui_free(ui);
    if (values) values->destroy(values);
    GlTest::TearDown();
  }
  void frame() {
    begin();
    ui_layout_draw(ui, draw_, 0, 0, kWidth, kHeight);
    end();
  }
  values_s* values = nullptr;
  ui_s* ui = nullptr;
};
